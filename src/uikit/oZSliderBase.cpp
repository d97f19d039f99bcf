/*
 * Draws a slider along either axis and turns drags into a stored quantity. A move shifts that
 * quantity by the finger's travel, lets the subclass veto the result, clamps it, updates the snap
 * state, then repositions the views and reports the value. While snapped, the knob and the reports
 * use the snap point, but the stored quantity keeps following the finger. The views are rebuilt
 * whenever the bounds change, so whatever must outlast them is kept in fields. The value bubble
 * may live in the top controller's view instead of the slider.
 */
#include "uikit/oZSliderBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::ImageView;
using plat::ui::Label;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

constexpr Color kTrailingTrackColor{0.667, 0.667, 0.667, 1};
// The track is drawn this thick; the knob's length runs along the axis and its breadth across it.
constexpr double kTrackThickness = 2;
constexpr double kKnobLength = 6;
constexpr double kKnobBreadth = 21;

// An unknown type gives no colour, and setKnobType then leaves the thumb as it is.
std::optional<Color> knobColorForType(int knobType) {
  switch (knobType) {
    case 0:
      return Color::white();
    case 1:
      return Color{1, 0, 0, 1};
    case 2:
      return Color{0, 1, 0, 1};
    case 3:
      return Color{0, 0.6, 1, 1};
    default:
      return std::nullopt;
  }
}

// Accepts null because cleanupView also runs before the views have first been made.
void takeOut(const std::shared_ptr<View>& view) {
  if (view) view->removeFromSuperview();
}

}  // namespace

oZSliderBase::oZSliderBase(Axis axis, Rect frame) : Control(frame), axis_(axis) {}

// The bubble may be hosted by another view, so it would not go away with the slider's own
// subviews.
oZSliderBase::~oZSliderBase() {
  cleanupView();
}

// The views wait until here because building them ends in askFormat, a virtual call that could not
// reach the subclass from the base constructor.
void oZSliderBase::didMake() {
  Control::didMake();
  createViews();
}

void oZSliderBase::setMinValueMaxScaleBias(float minValue, float maxValue, float scale, float bias) {
  setScale(scale);
  setBias(bias);
  minValue_ = minValue;
  maxValue_ = maxValue;
  // The quantity starts in the middle of the new range: 0 to 10 gives 5.
  stored_ = (minValue + maxValue) / 2;
}

void oZSliderBase::placeStoredQuantity(float quantity, bool animated) {
  stored_ = quantity;
  // Leaving the snapped state makes snappedQuantity return the quantity just stored instead of the
  // snap point.
  showSnapValue_ = false;
  if (animated) {
    ViewAnimator::animateWithDuration(0.2, [this] { positionValueLabel(); });
  } else {
    positionValueLabel();
  }
}

void oZSliderBase::setSnapAt(float snapAt) {
  snapAt_ = snapAt;
  enableSnap_ = true;
}

// The image is kept as well as shown, so that createViews can put it on the bar it makes after a
// resize.
void oZSliderBase::setSliderImage(plat::graphics::Image image) {
  sliderImage_ = std::move(image);
  if (sliderImageBar_) sliderImageBar_->setImage(*sliderImage_);
}

void oZSliderBase::layoutSubviews() {
  Control::layoutSubviews();
  // Rebuilding is needed only for a new size; other layout passes must not disturb a drag or the
  // bubble.
  if (bounds() == lastBounds_) return;
  // Read before createViews, which makes a new thumb and resets it to knob type 0; a colour set
  // through setThumbColor would otherwise be lost on a resize.
  const auto knobColor = thumbView_ ? thumbView_->backgroundColor() : std::nullopt;
  lastBounds_ = bounds();
  createViews();
  placeStoredQuantity(stored_);
  if (knobColor) thumbView_->setBackgroundColor(knobColor);
}

void oZSliderBase::createViews() {
  cleanupView();
  setBackgroundColor(Color::clear());
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const bool horizontal = axis_ == Axis::Horizontal;

  thumbView_ = View::make<ImageView>(Rect{w / 2 - 24, h / 2 - (horizontal ? 12 : 24), 48, 48});
  thumbView_->setCornerRadius(1);
  thumbView_->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  thumbView_->setUserInteractionEnabled(true);
  // Needs the thumb to exist already, as the colour goes straight onto it.
  setKnobType(0);

  leadingBar_ = View::make<View>();
  leadingBar_->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
  trailingBar_ = View::make<View>();
  trailingBar_->setBackgroundColor(kTrailingTrackColor);
  addSubview(leadingBar_);
  addSubview(trailingBar_);

  sliderImageBar_ = View::make<ImageView>();
  sliderImageBar_->setContentMode(plat::ui::ContentMode::ScaleToFill);
  sliderImageBar_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth);
  if (sliderImage_) sliderImageBar_->setImage(*sliderImage_);
  addSubview(sliderImageBar_);

  // An unconfigured slider gets the range 0 to 1 at 0.5; with both limits at 0, positionValueLabel
  // would return without placing anything.
  if (minValue_ == 0 && maxValue_ == 0 && stored_ == 0) {
    maxValue_ = 1;
    stored_ = 0.5f;
  }
  // Added after the bars and the track image so that the knob lies above them.
  addSubview(thumbView_);

  valueLabelCover_ = View::make<ImageView>(Rect{{0, 0}, kBubbleSize});
  valueLabelCover_->setBackgroundColor(Color::clear());
  valueLabelCover_->setContentMode(plat::ui::ContentMode::ScaleToFill);
  valueLabelCover_->setUserInteractionEnabled(false);
  const char* bubbleName = horizontal ? "sliderValueBubble" : "sliderValueBubbleV";
  if (auto bubble = oZUtility::imageNamed(bubbleName)) {
    valueLabelCover_->setImage(*bubble);
  } else {
    plat::logWarning("oZSlider: no resource image \"{}\"", bubbleName);
  }
  valueLabel_ = View::make<Label>(Rect{-7, -3, 86, 48});
  valueLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  valueLabel_->setFont(plat::graphics::Font::systemFont(18));
  valueLabel_->setTextColor(Color::white());
  valueLabel_->setBackgroundColor(Color::clear());
  valueLabel_->setUserInteractionEnabled(false);
  valueLabelCover_->addSubview(valueLabel_);

  positionValueLabel();
  // The bubble has no superview yet and starts invisible; showLabel attaches it and fades it in.
  valueLabelCover_->setAlpha(0);
}

void oZSliderBase::setKnobType(int knobType) {
  knobType_ = knobType;
  if (const auto color = knobColorForType(knobType); color && thumbView_)
    thumbView_->setBackgroundColor(*color);
}

void oZSliderBase::setThumbColor(const Color& color) {
  if (thumbView_) thumbView_->setBackgroundColor(color);
}

void oZSliderBase::setThumbImage(const plat::graphics::Image& image) {
  if (thumbView_) thumbView_->setImage(image);
}

// Text from askFormat wins. Otherwise the bias is added before scaling: a value of 0.25 with bias
// 0.5 and scale 100 shows "75.0", or "75" with hideFractions_. Even the largest finite float fits
// the buffer, as it has 39 digits before the point.
std::string oZSliderBase::bubbleText(float quantity) {
  if (auto text = askFormat(quantity)) return *text;
  const float shown = scale_ * (valueForQuantity(quantity) + bias_);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, hideFractions_ ? "%.0f" : "%.1f", static_cast<double>(shown));
  return buffer;
}

std::shared_ptr<View> oZSliderBase::bubbleHost() {
  if (showBubbleOnTopView_) {
    if (const auto top = plat::ui::ViewController::topMostController()) return top->view();
    plat::logWarning("oZSlider: no top-most controller for the bubble; it shows in the slider");
  }
  return std::static_pointer_cast<View>(shared_from_this());
}

// Places the knob, bubble and track from snappedQuantity. Example for a horizontal slider 226 wide
// with padding 10, range 0 to 1 and quantity 0.5: the knob starts at 10 + (226 - 20 - 6) * 0.5 =
// 110 and its centre is at 113, so the leading bar runs from 10 to 113 and the trailing bar from
// there to 216.
void oZSliderBase::positionValueLabel() {
  // Equal limits would make the fraction below a division by zero.
  if (maxValue_ == minValue_ || !thumbView_) return;
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const double p = padding_;
  const double fraction = snappedQuantity() / (maxValue_ - minValue_);

  Rect knob;
  Point bubbleOffset;
  if (axis_ == Axis::Horizontal) {
    knob = {p + (w - 2 * p - kKnobLength) * fraction, h / 2 - 10, kKnobLength, kKnobBreadth};
    bubbleOffset = {-32, -50};
  } else {
    knob = {w / 2 - 10, p + (h - 2 * p - kKnobLength) * fraction, kKnobBreadth, kKnobLength};
    bubbleOffset = {-86, -15};
  }
  thumbView_->setFrame(knob);

  Rect bubble{{knob.origin.x + bubbleOffset.x, knob.origin.y + bubbleOffset.y}, kBubbleSize};
  if (showBubbleOnTopView_) {
    if (const auto top = plat::ui::ViewController::topMostController()) {
      // The bubble is then a subview of the top controller's view, so its place must be given in
      // that view's coordinates.
      bubble = convertRectToView(bubble, top->view().get());
    }
  }
  // Centre and size rather than frame: the bubble may be scaled down while
  // it appears or goes.
  valueLabelCover_->setBounds({{0, 0}, kBubbleSize});
  valueLabelCover_->setCenter({bubble.midX(), bubble.midY()});
  valueLabel_->setText(bubbleText(snappedQuantity()));

  const Point centre{knob.midX(), knob.midY()};
  if (axis_ == Axis::Horizontal) {
    const double y = centre.y - kTrackThickness / 2;
    leadingBar_->setFrame({p, y, centre.x - p, kTrackThickness});
    trailingBar_->setFrame({centre.x, y, w - p - centre.x, kTrackThickness});
  } else {
    const double x = centre.x - kTrackThickness / 2;
    leadingBar_->setFrame({x, p, kTrackThickness, centre.y - p});
    trailingBar_->setFrame({x, centre.y, kTrackThickness, h - p - centre.y});
  }
  // The image covers the whole track, both bars together.
  sliderImageBar_->setFrame(leadingBar_->frame().united(trailingBar_->frame()));
  if (showBubbleOnTopView_) {
    if (auto host = valueLabelCover_->superview()) host->bringSubviewToFront(valueLabelCover_);
  }
}

// Only detaches the views; the pointers stay set until createViews replaces them.
void oZSliderBase::cleanupView() {
  takeOut(thumbView_);
  takeOut(valueLabel_);
  takeOut(valueLabelCover_);
  takeOut(leadingBar_);
  takeOut(trailingBar_);
  takeOut(sliderImageBar_);
}

bool oZSliderBase::isPointTouchingThumb(Point point) const {
  // Once the knob is held, the finger may wander off it without ending the drag.
  if (pressed_) return true;
  if (!thumbView_) return false;
  const Rect knob = thumbView_->frame();
  const Rect grab{knob.midX() - kGrabSize / 2, knob.midY() - kGrabSize / 2, kGrabSize, kGrabSize};
  return grab.contains(point);
}

// Distance in points, not in value units, so the snap feels the same for any range. With length()
// 200, range 0 to 1, stored 0.52 and snap point 0.5 it is 200 * 0.02 / 1 = 4.
float oZSliderBase::snapDistance() const {
  return static_cast<float>(length()) * std::fabs(stored_ - snapAt_) / (maxValue_ - minValue_);
}

void oZSliderBase::showLabel() {
  // Stops a hide still under way, whose completion would take the bubble out again.
  ViewAnimator::removeAllAnimations(*valueLabelCover_);
  bubbleHost()->addSubview(valueLabelCover_);
  valueLabel_->setText(bubbleText(stored_));
  valueLabelCover_->setTransform(plat::AffineTransform::identity());
  valueLabelCover_->setTransform(plat::AffineTransform::scaling(0.02, 0.02));
  // The animation holds the bubble itself and not the slider, so it can finish even if the slider
  // goes away or rebuilds its views.
  auto bubble = valueLabelCover_;
  ViewAnimator::animateWithDuration(kBubbleDuration, [bubble] {
    bubble->setTransform(plat::AffineTransform::identity());
    bubble->setAlpha(1);
  });
}

void oZSliderBase::hideLabel() {
  ViewAnimator::removeAllAnimations(*valueLabelCover_);
  valueLabelCover_->setTransform(plat::AffineTransform::identity());
  auto bubble = valueLabelCover_;
  ViewAnimator::animateWithDuration(
      kBubbleDuration,
      [bubble] {
        bubble->setTransform(plat::AffineTransform::scaling(0.02, 0.02));
        bubble->setAlpha(0);
      },
      // A bubble shown again before this ended must stay where it is.
      [bubble](bool finished) {
        if (!finished) return;
        bubble->setTransform(plat::AffineTransform::identity());
        bubble->removeFromSuperview();
      });
}

// Takes the bubble away at once, without the animation of hideLabel.
void oZSliderBase::hideBubble() {
  takeOut(valueLabelCover_);
}

void oZSliderBase::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!touches.empty() && thumbView_) {
    if (isPointTouchingThumb(touches.front()->locationInView(this))) {
      showLabel();
      pressed_ = true;
      tellWillChange();
    }
    // A drag that starts at the snap point must be able to leave it.
    if (snapDistance() < kSnapDistance) skipSnap_ = true;
  }
  Control::touchesBeganWithEvent(touches, event);
}

void oZSliderBase::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (!touches.empty() && thumbView_) moveKnobWith(*touches.front());
  Control::touchesMovedWithEvent(touches, event);
}

void oZSliderBase::moveKnobWith(const plat::ui::Touch& touch) {
  const Point location = touch.locationInView(this);
  if (!isPointTouchingThumb(location)) return;
  const double position = along(location);
  const bool atEnd = stored_ == minValue_ || stored_ == maxValue_;
  // With the quantity at a limit, movement outside the track is ignored; otherwise a finger coming
  // back from beyond the end would pull the knob inwards before reaching it.
  if (atEnd && (position < 0 || position > length())) return;

  const float range = maxValue_ - minValue_;
  const float moved = static_cast<float>(position - along(touch.previousLocationInView(this)));
  // Travel becomes quantity in proportion to the padded length: with length() 220, padding 10 and
  // range 0 to 1, moving 20 points adds 20 / 200 = 0.1.
  const float candidate = stored_ + moved * range / static_cast<float>(length() - 2 * padding_);
  if (std::fabs(candidate - stored_) < kMinimumStep) return;
  // The subclass is asked about the candidate before clamping, so it may see a quantity outside
  // the limits.
  if (!askShouldChangeTo(candidate)) return;
  // std::clamp requires minValue_ not to exceed maxValue_. The steps after this depend on their
  // order: updateSnap reads the stored quantity, and the drawing and the report read the snap
  // state it sets.
  stored_ = std::clamp(candidate, minValue_, maxValue_);
  updateSnap();
  positionValueLabel();
  tellChanging(valueForQuantity(snappedQuantity()));
}

void oZSliderBase::updateSnap() {
  const float distance = snapDistance();
  if (enableSnap_ && !skipSnap_ && distance < kSnapDistance) {
    // The tap is felt on entering the snap zone, not on each move within it.
    if (!showSnapValue_) impactGenerator_.impactOccurred();
    showSnapValue_ = true;
  } else {
    showSnapValue_ = false;
  }
  // Once the drag has left the zone it started in, snapping works again, even within the same
  // drag.
  if (skipSnap_ && distance >= kSnapDistance) skipSnap_ = false;
}

void oZSliderBase::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) {
  if (thumbView_) {
    hideLabel();
    pressed_ = false;
    // Makes the snap point the real quantity. The next drag then starts at distance 0, which sets
    // skipSnap_ and lets the knob leave.
    if (showSnapValue_) stored_ = snapAt_;
    tellChanged(valueForQuantity(snappedQuantity()));
  }
  Control::touchesEndedWithEvent(touches, event);
}

// The quantity stays where the drag left it, and unlike a normal end it is not moved onto the snap
// point.
void oZSliderBase::touchesCancelledWithEvent(const plat::ui::TouchList& touches,
                                             const plat::ui::Event& event) {
  if (thumbView_) {
    hideLabel();
    pressed_ = false;
    tellCancelled();
  }
  Control::touchesCancelledWithEvent(touches, event);
}
