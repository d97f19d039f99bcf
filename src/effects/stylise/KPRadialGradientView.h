#pragma once

// The radial gradient's canvas view: the ellipse (rotated by the store's
// angle and the layer's) with a handle at the middle of each side. One
// finger on a handle turns the ellipse about its centre and sets that
// axis's full length to twice the distance from the centre; elsewhere it
// moves the ellipse. A pinch scales both axes, a rotation turns it, a
// two-finger pan moves it. A tap (all fingers lifted after at most 7 moves)
// toggles zoom mode, in which nothing is drawn or edited and the canvas
// under the view pans and zooms.

#include "effects/blur/KPCanvasHandleView.h"
#include "effects/stylise/KPGradientToolView.h"

class KPRadialGradientView : public KPCanvasHandleView<KPGradientToolView> {
 public:
  // Handles: 1 top, 2 left, 3 bottom, 4 right middle of the ellipse's box;
  // 0 the body.
  static constexpr double kHandleGrab = 30;

  ~KPRadialGradientView() override;

  // The ellipse's box in view coordinates, without rotation.
  plat::Rect getEllipseRect() const;
  plat::Point getPointForTypeUseRotation(int type, bool useRotation) const;
  int getTouchType(plat::Point point) const;
  // The ellipse's centre in view coordinates.
  plat::Point ellipseCenterInView() const;

  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPRadialGradientView(plat::Rect frame);
  void addShapeParams(plat::Value::Dictionary& params) const override;
  void touchBegan(plat::Point point) override;
  void touchMoved(plat::Point from, plat::Point to) override;
  void touchesFinished(bool cancelled) override;
  void scaleBy(float factor) override;
  void rotateFromTo(float from, float to) override;
  void moveFromTo(plat::Point from, plat::Point to) override;

 private:
  // Stores the box's size (from its view size) and the centre (a view point).
  void storeEllipse(plat::Rect box, plat::Point center);

  int mTouchType = 0;
  float mStartAngle = 0;
  plat::Point mStartPoint;
  plat::Point mPivot;
};
