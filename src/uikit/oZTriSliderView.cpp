/*
 * Turns a drag into knob positions between 0 and 1 and reports them to the delegate. A touch-down
 * picks the grabbed knob into movingSlider_; moves and the final touch pass through followTouch,
 * which converts the finger's x to a value and applies it with that knob's setter. The setters do
 * the clamping and keep frames and values in step, and moving an outer knob ends by placing the
 * middle one again.
 */
#include "uikit/oZTriSliderView.h"

#include <algorithm>
#include <cmath>

#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"

using plat::Point;
using plat::Rect;
using plat::ui::ImageView;

namespace {

constexpr double kGrabWidening = 2;
constexpr double kGrabReach = 330;
constexpr float kOuterGap = 0.02f;
// Half of kOuterGap, so the middle knob has a place even when the outer ones are closest: between
// 0.5 and 0.52 it sits at 0.51.
constexpr float kMiddleGap = 0.01f;

}  // namespace

oZTriSliderView::oZTriSliderView(Rect frame) : View(frame) {
  initialize();
}

std::shared_ptr<ImageView> oZTriSliderView::makeKnob(double x) const {
  auto knob = View::make<ImageView>(Rect{x, bounds().size.height - kKnobSize, kKnobSize, kKnobSize});
  if (auto image = oZUtility::imageNamed("trisliderKnob")) {
    knob->setImage(*image);
  } else {
    plat::logWarning("oZTriSliderView: no resource image \"trisliderKnob\"");
  }
  knob->setUserInteractionEnabled(true);
  knob->setAlpha(0.6);
  return knob;
}

void oZTriSliderView::initialize() {
  const double w = bounds().size.width;
  leftSlider_ = makeKnob(0);
  middleSlider_ = makeKnob(w / 2 - kKnobSize / 2);
  rightSlider_ = makeKnob(w - kKnobSize);
  addSubview(leftSlider_);
  addSubview(rightSlider_);
  // Added last, so it lies above the outer knobs, which matches touch-down trying it first.
  addSubview(middleSlider_);
  leftSliderValue_ = 0;
  rightSliderValue_ = 1;
  middleSliderValue_ = 0.5f;
  middleSlider_->setHidden(hideMiddleSlider_);
  setBackgroundColor(plat::graphics::Color::clear());
}

void oZTriSliderView::placeKnob(ImageView& knob, float value) const {
  Rect frame = knob.frame();
  // With a width of 325 the track is 300 long, so 0.5 puts the knob's left edge at 150.
  frame.origin.x = value * trackLength();
  knob.setFrame(frame);
}

// Refuses knobs that are jammed in a pile. With values 0, 0.01 and 0.02 the left and middle knobs
// are refused and only the right one can be grabbed; at 0.98, 0.99 and 1 only the left one can.
bool oZTriSliderView::canSliderMove(int knob) const {
  switch (knob) {
    case kLeft:
      return !(leftSliderValue_ < 0.01f && std::fabs(middleSliderValue_ - leftSliderValue_) < 0.05f);
    case kMiddle:
      return !(hideMiddleSlider_ || (std::fabs(middleSliderValue_ - leftSliderValue_) < 0.1f &&
                                     std::fabs(rightSliderValue_ - middleSliderValue_) < 0.1f));
    case kRight:
      return !(rightSliderValue_ > 0.99f && std::fabs(rightSliderValue_ - middleSliderValue_) < 0.05f);
    default:
      return true;
  }
}

void oZTriSliderView::setHideMiddleSlider(bool hide) {
  middleSlider_->setHidden(hide);
  hideMiddleSlider_ = hide;
}

void oZTriSliderView::moveLeftSlider(float x) {
  // Must be taken before leftSliderValue_ changes. The middle knob's clamp keeps the divisor at
  // about 0.01 or more. From 0, 0.5 and 1 the ratio is 1, so moving the left knob to 0.4 puts the
  // middle one at 0.7.
  const float ratio = (middleSliderValue_ - leftSliderValue_) / (rightSliderValue_ - middleSliderValue_);
  x = std::min(std::max(x, 0.0f), rightSliderValue_ - kOuterGap);
  placeKnob(*leftSlider_, x);
  leftSliderValue_ = x;
  moveMiddleSlider((x + ratio * rightSliderValue_) / (ratio + 1));
}

void oZTriSliderView::moveRightSlider(float x) {
  const float ratio = (middleSliderValue_ - leftSliderValue_) / (rightSliderValue_ - middleSliderValue_);
  x = std::min(std::max(x, leftSliderValue_ + kOuterGap), 1.0f);
  placeKnob(*rightSlider_, x);
  rightSliderValue_ = x;
  // Called after rightSliderValue_ is stored, because the middle knob is clamped against the new
  // value.
  moveMiddleSlider((ratio * x + leftSliderValue_) / (ratio + 1));
}

void oZTriSliderView::moveMiddleSlider(float x) {
  x = std::max(x, leftSliderValue_ + kMiddleGap);
  x = std::min(x, rightSliderValue_ - kMiddleGap);
  placeKnob(*middleSlider_, x);
  middleSliderValue_ = x;
}

void oZTriSliderView::touchesBeganWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  View::touchesBeganWithEvent(touches, event);
  movingSlider_.reset();
  if (touches.empty()) return;
  const Point point = touches.front()->locationInView(this);
  const std::pair<const std::shared_ptr<ImageView>*, int> order[] = {
      {&middleSlider_, kMiddle}, {&leftSlider_, kLeft}, {&rightSlider_, kRight}};
  for (const auto& [knob, number] : order) {
    // Negative insets enlarge the frame: a 25 point wide knob is grabbed over 29 points.
    const Rect grab = (*knob)->frame().insetBy(-kGrabWidening, -kGrabReach);
    if (grab.contains(point) && canSliderMove(number)) {
      movingSlider_ = *knob;
      return;
    }
  }
}

float oZTriSliderView::valueAt(double x) const {
  // Half a knob is taken off so that the knob centres under the finger: at width 325, x = 162.5
  // gives 150 / 300 = 0.5. Only the lower end is limited here; x = 325 gives 1.04, which the
  // setters bring down.
  const double edge = std::max(std::trunc(x - kKnobSize / 2), 0.0);
  return static_cast<float>(edge / trackLength());
}

int oZTriSliderView::applyToMovingSlider(float value) {
  if (movingSlider_ == leftSlider_) {
    setLeftSliderValue(value);
    return kDelegateLeft;
  }
  if (movingSlider_ == rightSlider_) {
    setRightSliderValue(value);
    return kDelegateRight;
  }
  setMiddleSliderValue(value);
  return kDelegateMiddle;
}

float oZTriSliderView::movingSliderValue() const {
  if (movingSlider_ == leftSlider_) return leftSliderValue_;
  if (movingSlider_ == rightSlider_) return rightSliderValue_;
  return middleSliderValue_;
}

std::optional<int> oZTriSliderView::followTouch(const plat::ui::TouchList& touches) {
  if (!movingSlider_ || touches.empty()) return std::nullopt;
  return applyToMovingSlider(valueAt(touches.front()->locationInView(this).x));
}

void oZTriSliderView::touchesMovedWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  View::touchesMovedWithEvent(touches, event);
  const auto knob = followTouch(touches);
  // The value is read back after the move, so the delegate gets the clamped position and not the
  // finger's.
  if (auto d = delegate(); d && knob) d->sliderMovingKnobAtPosition(*this, *knob, movingSliderValue());
}

void oZTriSliderView::touchesEndedWithEvent(const plat::ui::TouchList& touches,
                                            const plat::ui::Event& event) {
  View::touchesEndedWithEvent(touches, event);
  const auto knob = followTouch(touches);
  if (auto d = delegate(); d && knob) d->sliderMovedKnobAtPosition(*this, *knob, movingSliderValue());
  // Cleared last, since movingSliderValue would otherwise answer with the middle knob's value.
  movingSlider_.reset();
}
