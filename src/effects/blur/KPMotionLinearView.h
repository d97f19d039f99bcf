#pragma once

// Motion blur's canvas view: an arrow from the view's centre to a tip that
// follows one finger anywhere on the canvas (a second finger freezes it). The
// blur step is the vector from the tip to the centre over R x 100, R half the
// shorter side of the view. Each drag writes the step into the store, so a
// relayout draws the arrow where it was left and the pass falls back to the
// dragged step; lifting the finger publishes the step as a final change, so
// the last move is never throttled away. Releasing the view resets the
// store's MotionLinear group.

#include "features/KPToolView.h"

class KPMotionLinearView : public KPToolView {
 public:
  static constexpr double kKnobRadius = 8;
  static constexpr double kWingLength = 14;

  ~KPMotionLinearView() override;

  plat::Point center() const { return mCurrentCenter; }
  plat::Point directionPoint() const { return mDirectionPoint; }
  float radiusForMaxBlur() const { return mRadiusForMaxBlur; }

  void publishParams() override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPMotionLinearView(plat::Rect frame);
  void layoutSubviews() override;

 private:
  // R and the centre from the bounds, the tip from the store's step.
  void seedFromStore();
  // The step of the current tip, written to the store.
  void storeStep();

  plat::Point mCurrentCenter;
  plat::Point mDirectionPoint;
  float mRadiusForMaxBlur = 0;
  int mTouchCount = 0;
};
