#pragma once

// Mask tool 11 "Radial Gradient": kept inside an inner ring, acted on outside
// an outer ring through A and B (a diameter), a transition between; the rings
// are circles in the layer's pixels. A drag inside the outer ring moves the
// inner ring, one outside it moves the outer ring (never below a radius of
// 0.001 of the layer). Two-finger rotation does nothing. A touch that ends
// without a gradient forgets its points. The target is the layer's full size.

#include "masks/oZMaskGradientTool.h"

// The fragment uniform block: 24 bytes of which 20 are written (std430).
struct oZRadialGradientUniforms {
  float centre[2] = {0, 0};
  float outerRadius = 0;
  float innerRadius = 0;
  float aspect = 1;
  float unused = 0;
};
static_assert(sizeof(oZRadialGradientUniforms) == 24);

class oZMaskRadial : public oZMaskGradientTool {
 public:
  static constexpr double kMinOuterRadius = 0.001;

  oZMaskRadial();

  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;
  oZRadialGradientUniforms uniforms() const;

 protected:
  void initTool() override;
  bool renderMask() override;
  bool handlesRotation() const override { return false; }
  int actionTypeAt(plat::Point point) const override;
  void moveActionBy(int action, plat::Point point, plat::Point delta) override;
  void afterMove(int action) override;
  void afterPinch() override { renormaliseRadii(); }
};
