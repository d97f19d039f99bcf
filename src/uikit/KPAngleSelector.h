#pragma once

// A straightening dial: a ruler of degree marks on a wide arc that the user
// drags sideways to turn an angle between -45 and 45 degrees. A drag across
// the whole width turns it by 90 degrees; dragging left turns it up.
//
// The running angle keeps accumulating while the published one (shown and
// reported) reads exactly 0 within 0.01 radian of zero, so a drag passes
// through the snap without sticking; each entry into the snap gives one
// light haptic tick. setAngle does not redraw: callers ask for display.
// Main thread only.

#include <memory>

#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/View.h"
#include "uikit/KPAngleSelectorDelegate.h"

class KPAngleSelector : public plat::ui::View {
 public:
  static constexpr double kMaxAngle = 0.7853981633974483;
  // 0.01 in single precision.
  static constexpr double kSnapAngle = static_cast<double>(0.01f);
  static constexpr double kPivotHeight = 160;
  static constexpr int kMarksEachSide = 32;

  void setAngle(double angle);
  // The published angle.
  double angle() const { return publishedAngle_; }
  // The unsnapped running angle.
  double runningAngle() const { return angle_; }
  bool changing() const { return changing_; }
  void setChanging(bool changing) { changing_ = changing; }
  std::shared_ptr<KPAngleSelectorDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPAngleSelectorDelegate>& delegate) { delegate_ = delegate; }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit KPAngleSelector(plat::Rect frame = {});
  void layoutSubviews() override { setNeedsDisplay(); }

 private:
  void drawPointer(plat::graphics::GraphicsContext& context, double centre) const;
  void drawMark(plat::graphics::GraphicsContext& context, double centre, int mark) const;
  void finishChange();

  plat::Point lastPoint_;
  double maxDeltaAngle_ = kMaxAngle;
  double publishedAngle_ = 0;
  plat::ui::FeedbackGenerator impactGenerator_{plat::ui::ImpactFeedbackStyle::Light};
  bool changing_ = false;
  double angle_ = 0;
  std::weak_ptr<KPAngleSelectorDelegate> delegate_;
};
