#pragma once

// Mask tool 9 "Linear Gradient": the mask keeps the layer beyond the line
// through end point A and acts on it beyond the line through B, with a ramp
// between; both lines are perpendicular to A->B in the layer's pixel
// proportions. Set up at creation (target of at most 1024 on its longer
// side); the overlay is drawn in the layer's frame and needs only the placed
// points, so the lines of a cancelled gradient stay visible.

#include <array>

#include "masks/oZMaskGradientTool.h"

// The fragment uniform block: 64 bytes of which 52 are written (std430).
struct oZLinearGradientUniforms {
  float pointA[2] = {0, 0};
  float pointB[2] = {0, 0};
  float lineA[4] = {0, 0, 0, 0};
  float lineB[4] = {0, 0, 0, 0};
  float aspect = 1;
  float unused[3] = {0, 0, 0};
};
static_assert(sizeof(oZLinearGradientUniforms) == 64);

class oZMaskLinearGradient : public oZMaskGradientTool {
 public:
  static constexpr int kMaxTargetSide = 1024;
  static constexpr double kLineLength = 2000;
  static constexpr float kSegmentHalfLength = 0.1f;
  static constexpr double kCoincidenceShift = 0.001;

  using Segment = std::array<plat::Point, 2>;

  oZMaskLinearGradient();

  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  // The short segments through A and B handed to the shader, perpendicular
  // to A->B in pixels for a layer of width / height `aspect`.
  static std::array<Segment, 2> computeGLParallenLines(plat::Point a, plat::Point b, float aspect);
  // The overlay's long lines through two points, perpendicular to them.
  static std::array<Segment, 2> computeParallelLines(plat::Point a, plat::Point b, double length);
  // B as handed to the shader: a coordinate equal to A's is moved by 0.001.
  static plat::Point shiftedPointB(plat::Point a, plat::Point b);
  oZLinearGradientUniforms uniforms() const;
  int touchEnd() const { return mActionType; }

  bool isRadialGradient() const { return isRadialGradient_; }
  void setIsRadialGradient(bool value) { isRadialGradient_ = value; }
  bool isBiLinearGardient() const { return isBiLinearGardient_; }
  void setIsBiLinearGardient(bool value) { isBiLinearGardient_ = value; }

 protected:
  bool renderMask() override;
  int actionTypeAt(plat::Point point) const override { return endHandleAtTargetPixels(point); }

 private:
  bool isRadialGradient_ = false;
  bool isBiLinearGardient_ = false;
};
