#pragma once

// What the horizontal value slider and its upright twin share: a thin
// two-colour track, a narrow knob, a bubble that shows the value while the
// knob is dragged, an optional snap point with a light haptic tick, and the
// drag arithmetic. The knob follows the finger's movement, not its position,
// so an offset between finger and knob at touch-down is kept.
//
// The stored quantity is the value itself for the horizontal slider and the
// distance from the top (`valueInternal`) for the upright one; everything
// here works on the stored quantity along the slider's axis. The range's
// minimum is taken as 0 by the position and drag arithmetic.
//
// Delegates hear about drags through the subclasses' hooks; no control
// events are sent. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/FeedbackGenerator.h"

namespace plat::ui {
class ImageView;
class Label;
}  // namespace plat::ui

class oZSliderBase : public plat::ui::Control {
 public:
  enum class Axis { Horizontal, Vertical };

  static constexpr float kSnapDistance = 4;
  static constexpr float kMinimumStep = 0.0003f;
  static constexpr double kBubbleDuration = 0.15;
  static constexpr double kGrabSize = 60;
  static constexpr plat::Size kBubbleSize{86, 56};

  ~oZSliderBase() override;

  // Stores scale and bias, then the range, and puts the stored quantity in
  // the middle of the range without redrawing.
  void setMinValueMaxScaleBias(float minValue, float maxValue, float scale, float bias);
  void setSnapAt(float snapAt);
  void unsetSnap() { enableSnap_ = false; }
  void setSliderImage(plat::graphics::Image image);
  void createViews();
  // 0 white, 1 red, 2 green, 3 light blue; other numbers keep the colour.
  void setKnobType(int knobType);
  void setThumbColor(const plat::graphics::Color& color);
  void setThumbImage(const plat::graphics::Image& image);
  void positionValueLabel();
  // Takes every part out of its superview (the bubble may live elsewhere).
  void cleanupView();
  bool isPointTouchingThumb(plat::Point point) const;
  void showLabel();
  void hideLabel();
  void hideBubble();

  float min() const { return minValue_; }
  float max() const { return maxValue_; }
  float scale() const { return scale_; }
  void setScale(float scale) { scale_ = scale; }
  float bias() const { return bias_; }
  void setBias(float bias) { bias_ = bias; }
  int knobType() const { return knobType_; }
  bool hideFractions() const { return hideFractions_; }
  void setHideFractions(bool hide) { hideFractions_ = hide; }
  bool showBubbleOnTopView() const { return showBubbleOnTopView_; }
  void setShowBubbleOnTopView(bool show) { showBubbleOnTopView_ = show; }
  float snapAt() const { return snapAt_; }
  bool showSnapValue() const { return showSnapValue_; }
  void setShowSnapValue(bool show) { showSnapValue_ = show; }
  bool enableSnap() const { return enableSnap_; }
  void setEnableSnap(bool enable) { enableSnap_ = enable; }
  bool skipSnap() const { return skipSnap_; }
  void setSkipSnap(bool skip) { skipSnap_ = skip; }
  bool pressed() const { return pressed_; }
  double padding() const { return padding_; }

  const std::shared_ptr<plat::ui::ImageView>& thumbView() const { return thumbView_; }
  const std::shared_ptr<plat::ui::Label>& valueLabel() const { return valueLabel_; }
  const std::shared_ptr<plat::ui::ImageView>& valueLabelCover() const { return valueLabelCover_; }
  // The track before the knob (left; upright: top) and after it.
  const std::shared_ptr<plat::ui::View>& leadingBar() const { return leadingBar_; }
  const std::shared_ptr<plat::ui::View>& trailingBar() const { return trailingBar_; }
  const std::shared_ptr<plat::ui::ImageView>& sliderImageBar() const { return sliderImageBar_; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  oZSliderBase(Axis axis, plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;

  // The stored quantity, and the same with the snap point while snapped.
  float storedQuantity() const { return stored_; }
  float snappedQuantity() const { return enableSnap_ && showSnapValue_ ? snapAt_ : stored_; }
  // Stores it as given, leaves the snapped state and redraws.
  void placeStoredQuantity(float quantity, bool animated = false);
  // The value users read for a stored quantity.
  float valueForQuantity(float quantity) const {
    return axis_ == Axis::Horizontal ? quantity : maxValue_ - quantity;
  }

  // The delegate's part; the quantities are the stored ones (see above).
  virtual void tellWillChange() {}
  virtual void tellChanging(float /*value*/) {}
  virtual void tellChanged(float /*value*/) {}
  virtual void tellCancelled() {}
  virtual std::optional<std::string> askFormat(float /*quantity*/) { return std::nullopt; }
  virtual bool askShouldChangeTo(float /*quantity*/) { return true; }

 private:
  double along(plat::Point point) const { return axis_ == Axis::Horizontal ? point.x : point.y; }
  double length() const { return axis_ == Axis::Horizontal ? bounds().size.width : bounds().size.height; }
  float snapDistance() const;
  std::string bubbleText(float quantity);
  std::shared_ptr<plat::ui::View> bubbleHost();
  void moveKnobWith(const plat::ui::Touch& touch);
  void updateSnap();

  Axis axis_;
  std::shared_ptr<plat::ui::ImageView> thumbView_;
  std::shared_ptr<plat::ui::Label> valueLabel_;
  std::shared_ptr<plat::ui::ImageView> valueLabelCover_;
  std::shared_ptr<plat::ui::View> leadingBar_;
  std::shared_ptr<plat::ui::View> trailingBar_;
  std::shared_ptr<plat::ui::ImageView> sliderImageBar_;
  std::optional<plat::graphics::Image> sliderImage_;
  plat::ui::FeedbackGenerator impactGenerator_{plat::ui::ImpactFeedbackStyle::Light};
  float minValue_ = 0;
  float maxValue_ = 0;
  float stored_ = 0;
  float scale_ = 0;
  float bias_ = 0;
  int knobType_ = 0;
  bool pressed_ = false;
  plat::Rect lastBounds_;
  double padding_ = 12;
  bool hideFractions_ = false;
  bool showBubbleOnTopView_ = false;
  bool enableSnap_ = false;
  float snapAt_ = 0;
  bool showSnapValue_ = false;
  bool skipSnap_ = false;
};
