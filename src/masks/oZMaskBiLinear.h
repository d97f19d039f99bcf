#pragma once

// Mask tool 10 "Bi-Linear Gradient": a band symmetric about a centre line
// through the middle of A and B, kept up to the inner distance on both sides
// and acted on from the outer distance (through A and B) on, with a
// transition between. A drag inside the band, away from the handles, moves
// the inner distance from that side. The target is the layer's full size.

#include "masks/oZMaskGradientTool.h"

// The fragment uniform block (24 bytes, std430).
struct oZBiLinearGradientUniforms {
  float centre[2] = {0, 0};
  float outerDistance = 0;
  float innerDistance = 0;
  float inverseAspect = 1;
  float angle = 0;
};
static_assert(sizeof(oZBiLinearGradientUniforms) == 24);

class oZMaskBiLinear : public oZMaskGradientTool {
 public:
  oZMaskBiLinear();

  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;
  oZBiLinearGradientUniforms uniforms() const;
  // Direction from the centre to A, clockwise from straight up.
  float rotationAngle() const { return mRotationAngle; }

 protected:
  void initTool() override;
  bool renderMask() override;
  int actionTypeAt(plat::Point point) const override;
  void moveActionBy(int action, plat::Point point, plat::Point delta) override;
  void afterMove(int action) override;
  void afterPinch() override;
  void rotateBy(double delta) override;

 private:
  void updateRotationAngle();

  float mRotationAngle = 0;
};
