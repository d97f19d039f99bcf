#pragma once

// What the linear, bi-linear and radial gradient tools share: two end
// points A and B in layer fractions mirrored about their middle, the first
// touch placing the middle and the first drag pulling out B; a drag on an
// end turns and stretches the gradient about its middle, a drag on the
// middle handle moves it, and pinch, rotation and pan scale, turn and move it
// about its middle. The first touch places the points (points-added) before
// any drag makes a gradient (created); a cancel keeps the points, so a drag
// of an old end handle brings the gradient back.
//
// The inner and outer radii of the bi-linear and radial tools matter only by
// their ratio (inner / outer, two thirds at creation, held between 0 and 1).

#include <array>
#include <memory>
#include <string>

#include "masks/oZMaskFigureTool.h"

class oZMaskFigurePass;

class oZMaskGradientTool : public oZMaskFigureTool {
 public:
  // What a touch drags.
  enum Action : int { kNothing = 0, kEndA = 1, kEndB = 2, kInner = 3, kOuter = 4, kWhole = 5 };
  static constexpr float kInitialInnerRadius = 0.2f;
  static constexpr float kInitialOuterRadius = 0.3f;
  static constexpr float kNormalOuterRadius = 0.01f;

  ~oZMaskGradientTool() override;

  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;

  plat::Point endPointA() const { return mEndPoints[0]; }
  plat::Point endPointB() const { return mEndPoints[1]; }
  void setEndPoints(plat::Point a, plat::Point b);
  plat::Point centerPoint() const { return mCenterPoint; }
  bool pointsAdded() const { return mPointsAdded; }
  bool gradientCreated() const { return mGradientCreated; }
  int actionType() const { return mActionType; }
  // inner / outer.
  float innerRatio() const { return mOuterRadius > 0 ? mInnerRadius / mOuterRadius : 0; }
  const std::shared_ptr<KPMetalImage>& renderTarget() const { return mRenderTarget; }

 protected:
  oZMaskGradientTool(std::string label, std::string fragmentFunction);

  bool figureCreated() const override { return mGradientCreated; }
  void forgetFigure(bool accepted) override;
  void pinchBy(double factor) override;
  void rotateBy(double delta) override;
  void panBy(plat::Point viewDelta) override;
  // Makes the target (a largest side, or the layer's size for 0) and the pass.
  void setUpTargetAndPass(int maxSide);
  bool isSetUp() const;
  void renderUniforms(const void* bytes, size_t length);

  // What a touch at a layer fraction drags, for a gradient whose points exist.
  virtual int actionTypeAt(plat::Point point) const = 0;
  // The changes of the tool's own actions (inner, outer).
  virtual void moveActionBy(int, plat::Point, plat::Point) {}
  // After every move, with the action that moved.
  virtual void afterMove(int) {}
  virtual void afterPinch() {}
  // The end handles and the middle, hit in mask-target pixels per screen
  // pixel: 2, 1, 5 or 0.
  int endHandleAtTargetPixels(plat::Point point) const;
  // The end handles and the middle in the layer's view units.
  plat::Point toViewUnits(plat::Point point) const;
  plat::Size targetSize() const;
  // Moves the inner radius by a change of distance `delta` against `distance`.
  void moveInnerRadius(double delta, double distance);
  void renormaliseRadii();

  std::array<plat::Point, 2> mEndPoints{};
  plat::Point mCenterPoint;
  bool mPointsAdded = false;
  bool mGradientCreated = false;
  int mActionType = kNothing;
  plat::Point mLastTouchPoint;
  plat::Point mLastPoint;
  float mInnerRadius = kInitialInnerRadius;
  float mOuterRadius = kInitialOuterRadius;

 private:
  std::string fragmentFunction_;
  std::unique_ptr<oZMaskFigurePass> pass_;
};
