#pragma once

// The linear gradient's canvas view: the line from point 1 to point 2 with a
// handle at each end. One finger drags the nearer end (within 30 points at
// zoom 1, less when zoomed in), else the whole line when the touch lies
// within 15 points of it, else nothing; with two or more fingers down moves
// are ignored. Points may be pulled outside the layer.

#include "effects/stylise/KPGradientToolView.h"

class KPLinearGradientView : public KPGradientToolView {
 public:
  enum Target : int { kNone = 0, kPoint1 = 1, kPoint2 = 2, kLine = 3 };
  static constexpr double kHandleGrab = 30;
  static constexpr double kLineGrab = 15;

  // What a touch at `point` (view coordinates) moves.
  Target targetAt(plat::Point point) const;
  Target target() const { return mTarget; }
  int touchCount() const { return mTouchCount; }
  // The store's points in view coordinates.
  plat::Point viewPoint1() const;
  plat::Point viewPoint2() const;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void scrollViewZoomed() override { setNeedsDisplay(); }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPLinearGradientView(plat::Rect frame);
  void addShapeParams(plat::Value::Dictionary& params) const override;

 private:
  void storeViewPoints(plat::Point p1, plat::Point p2);

  Target mTarget = kNone;
  int mTouchCount = 0;
  plat::Point mLastPoint;
};
