#pragma once

// Ripple's canvas view: a ring at the waves' centre, which lives in the view
// only (layer fractions, the middle when made). A one-finger drag moves it,
// from its seventh counted move on (moves under 0.001 of the layer are not
// counted); the first such move catches up the whole way since touch-down.
// Dictionaries carry the centre and the store's frequency, amplitude and
// aspect. Releasing the view resets the store's Ripple group.

#include "colortools/KPColorToolView.h"

class KPRipleView : public KPColorToolView {
 public:
  static constexpr int kStillMoves = 6;
  static constexpr double kMinMove = 0.001;
  static constexpr double kRingRadius = 10;

  plat::Point centerPoint() const { return mCenterPoint; }
  void scrollViewZoomed() override { setNeedsDisplay(); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPRipleView(plat::Rect frame);
  void layoutSubviews() override;
  plat::Value::Dictionary extraParams() const override;

 private:
  plat::Point mCenterPoint{0.5, 0.5};
  plat::Point mLastTouchPoint;
  int mMoveCount = 0;
};
