/*
 * Turns touches on a bar into edits of a shared gradient and redraws the bar from a one-row
 * preview image. A touch is matched to a stop by its x alone; on release its height and number of
 * moves decide between opening the colour picker, ending a drag and adding a stop. Long presses go
 * through the shared menu, whose actions come back with a stop index. Edits change the gradient's
 * own points, and updateGradient must follow any change to the ramp, because drawing and colour
 * sampling read the preview and not the gradient.
 */
#include "uikit/KPGradientPickerView.h"

#include <algorithm>
#include <cmath>

#include "core/oZUtility.h"
#include "kova/panels/SchemeColors.h"
#include "kova/panels/SchemeFont.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Event.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Touch.h"
#include "uikit/KPFloatingColorPicker.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::graphics::GraphicsContext;

namespace {

constexpr double kCornerRadius = 3;

}  // namespace

KPGradientPickerView::KPGradientPickerView(Rect frame) : View(frame) {}

KPGradientPickerView::~KPGradientPickerView() {
  // The observer added in commonInit captures this, so it must not outlive the view.
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void KPGradientPickerView::didMake() {
  View::didMake();
  commonInit();
}

// Runs from didMake and not the constructor, because shared_from_this needs a shared_ptr that
// already owns the view.
void KPGradientPickerView::commonInit() {
  setBackgroundColor(Color::clear());
  setOpaque(false);
  mCheckerboard_ = oZUtility::imageNamed("checkboard");
  mLongPressGestureRecognizer_ = plat::ui::GestureRecognizer::make<plat::ui::LongPressGestureRecognizer>(
      [this](plat::ui::GestureRecognizer& recognizer) { longPress(recognizer); });
  mLongPressGestureRecognizer_->setMinimumPressDuration(kLongPressDuration);
  mLongPressGestureRecognizer_->setAllowableMovement(kLongPressMovement);
  mLongPressGestureRecognizer_->setDelegate(
      std::static_pointer_cast<KPGradientPickerView>(shared_from_this()));
  addGestureRecognizer(mLongPressGestureRecognizer_);
  plat::NotificationCenter::defaultCenter().addObserver(
      this, plat::ui::kMenuControllerDidHideMenuNotification, nullptr,
      [this](const auto&) { didHideContentMenu(); });
}

void KPGradientPickerView::setGradient(std::shared_ptr<KPGradient> gradient) {
  // A null gradient becomes a fresh KPGradient, so gradient_ is never null and the other methods
  // use it unchecked.
  gradient_ = gradient ? std::move(gradient) : std::make_shared<KPGradient>();
}

void KPGradientPickerView::updateGradient() {
  // One row is enough because the ramp varies only sideways; draw stretches it over the strip. A
  // fractional width is cut, so 218.5 gives 218 columns.
  mPreviewImage_ = std::make_shared<oZImage>(static_cast<int>(bounds().width()), 1);
  gradient_->createGradientImageWithImage(*mPreviewImage_);
  setNeedsDisplay();
}

// Leaves the top 18 points to the thumbs and half a thumb at each side, so the end thumbs stay
// within the bounds. A 218 by 60 view gives x 9, y 18, width 200, height 42.
Rect KPGradientPickerView::stripRect() const {
  const plat::Size size = bounds().size;
  return {kThumbSize / 2, kThumbSize, size.width - kThumbSize, size.height - kThumbSize};
}

double KPGradientPickerView::stopX(float position) const {
  return kThumbSize / 2 + (bounds().width() - kThumbSize) * position;
}

// With a width of 218, stops at 0, 0.5 and 1 stand at x 9, 109 and 209. A touch at 120 is 11 from
// the middle one and returns 1; a touch at 140 is 31 from it and returns -1. On a tie the lower
// index wins, because the comparison is strict.
int KPGradientPickerView::sliderIndexAt(double x) const {
  double best = bounds().width();
  int index = -1;
  const auto& points = gradient_->points();
  for (size_t i = 0; i < points.size(); ++i) {
    const double distance = std::abs(x - stopX(points[i]->position()));
    if (distance < best && distance < kTouchThreshold) {
      best = distance;
      index = static_cast<int>(i);
    }
  }
  return index;
}

void KPGradientPickerView::notify(void (KPGradientPickerViewDelegate::*call)(KPGradientPickerView&)) {
  // The delegate is held weakly; locking it keeps it alive for the call, and one that is gone is
  // skipped.
  if (auto listener = delegate()) ((*listener).*call)(*this);
}

void KPGradientPickerView::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (touches.empty()) return;
  if (mContextMenu_) {
    // This touch only closes the menu.
    mContextMenu_->hideMenu();
    // Stays set until the next touch begins, so the moves and the release of this touch are
    // ignored too.
    mIgnoreTouch_ = true;
    mContextMenu_ = nullptr;
    return;
  }
  mIgnoreTouch_ = false;
  mNumberOfMoves_ = 0;
  mCurrentSlider_ = -1;
  const Point point = touches.front()->locationInView(this);
  const int hit = sliderIndexAt(point.x);
  const auto count = static_cast<int>(gradient_->points().size());
  // Only inner stops become draggable. A touch on an end stop leaves -1 here, yet its thumb can
  // still be tapped, since touchesEndedWithEvent looks up the stop again.
  if (hit >= 1 && hit < count - 1) mCurrentSlider_ = hit;
  mLastTouchPoint_ = point;
  if (mCurrentSlider_ >= 0) notify(&KPGradientPickerViewDelegate::gradientWillChange);
}

void KPGradientPickerView::touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (mIgnoreTouch_ || touches.empty()) return;
  const Point point = touches.front()->locationInView(this);
  // Counted even when no stop is held, so that the release can tell a tap from a swipe. Events
  // that repeat the same position don't count.
  if (point != mLastTouchPoint_) ++mNumberOfMoves_;
  const auto& points = gradient_->points();
  if (mCurrentSlider_ < 0 || mCurrentSlider_ >= static_cast<int>(points.size()) - 1) {
    mLastTouchPoint_ = point;
    return;
  }
  const auto k = static_cast<size_t>(mCurrentSlider_);
  // The step since the last event as a share of the ramp: 20 points on a 218 wide view is 20 / 200
  // = 0.1.
  const double moved = (point.x - mLastTouchPoint_.x) / (bounds().width() - kThumbSize);
  // Kept between its neighbours, so the list stays ascending and on the bar.
  const float lower = points[k - 1]->position();
  const float upper = points[k + 1]->position();
  // std::clamp needs its low bound not above its high one, hence the min and max of the two
  // neighbours.
  points[k]->setPosition(std::clamp(static_cast<float>(points[k]->position() + moved), std::min(lower, upper),
                                    std::max(lower, upper)));
  updateGradient();
  // Updated even when the stop was held back by a neighbour, so it moves again as soon as the
  // finger turns round.
  mLastTouchPoint_ = point;
  notify(&KPGradientPickerViewDelegate::gradientChanging);
}

void KPGradientPickerView::touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  // A menu index of 0 or more means a long press opened the menu during this touch, so its release
  // must not also edit or add.
  if (mIgnoreTouch_ || mContextMenuIndex_ >= 0 || touches.empty()) return;
  const Point point = touches.front()->locationInView(this);
  const int hit = sliderIndexAt(point.x);
  const bool dragged = mCurrentSlider_ >= 0;
  mCurrentSlider_ = -1;
  // Up to four moves still count as a tap, which allows for a shaky finger. In the thumb row a tap
  // with no stop near does nothing.
  if (point.y < kThumbSize && mNumberOfMoves_ <= kMaxTapMoves) {
    if (hit >= 0) editColorOfSliderAt(hit);
  } else if (dragged) {
    notify(&KPGradientPickerViewDelegate::gradientDidChange);
  } else if (mNumberOfMoves_ <= kMaxTapMoves && static_cast<int>(gradient_->points().size()) < kMaxStops) {
    addStopAt(point.x);
  }
}

void KPGradientPickerView::addStopAt(double x) {
  if (!mPreviewImage_ || mPreviewImage_->isEmpty()) return;
  // A tap in a margin lands on the nearer end instead of past it.
  const auto position =
      std::clamp(static_cast<float>((x - kThumbSize / 2) / (bounds().width() - kThumbSize)), 0.0F, 1.0F);
  // Position 1 would give the column just past the last one, so it is cut to width - 1.
  const int column = std::clamp(static_cast<int>(position * static_cast<float>(mPreviewImage_->width())), 0,
                                mPreviewImage_->width() - 1);
  const uint8_t* pixel = mPreviewImage_->getPixelY(column, 0);
  const Color color{pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0};
  notify(&KPGradientPickerViewDelegate::gradientWillChange);
  gradient_->addWithPoint(KPGradientPoint::initWithPositionColor(position, color));
  notify(&KPGradientPickerViewDelegate::gradientChanging);
  notify(&KPGradientPickerViewDelegate::gradientDidChange);
  setNeedsDisplay();
}

// Only a running drag is reported. The stop stays where the drag left it; any undo is up to the
// delegate.
void KPGradientPickerView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (mCurrentSlider_ < 0) return;
  mCurrentSlider_ = -1;
  notify(&KPGradientPickerViewDelegate::gradientChangeCancelled);
}

void KPGradientPickerView::longPress(plat::ui::GestureRecognizer& recognizer) {
  // The recognizer goes on to report later states of the same press; only the first may open the
  // menu.
  if (recognizer.state() != plat::ui::GestureState::Began) return;
  const int hit = sliderIndexAt(recognizer.locationInView(this).x);
  if (hit < 0) return;
  mContextMenuIndex_ = hit;
  showEditMenuAt({stopX(gradient_->points()[static_cast<size_t>(hit)]->position()), kThumbSize});
}

void KPGradientPickerView::showEditMenuAt(Point point) {
  auto& menu = plat::ui::MenuController::sharedMenuController();
  mContextMenu_ = &menu;
  const int index = mContextMenuIndex_;
  const auto count = static_cast<int>(gradient_->points().size());
  // The items carry their stop: the menu is hidden (and the editor told so)
  // before an item's action runs.
  std::vector<plat::ui::MenuItem> items{{L("Edit"), [this, index] {
                                           mContextMenuIndex_ = index;
                                           editSlider();
                                         }}};
  if (index != 0 && index != count - 1) {
    items.push_back({L("Delete"), [this, index] {
                       mContextMenuIndex_ = index;
                       deleteSlider();
                     }});
  }
  menu.setMenuItems(std::move(items));
  becomeFirstResponder();
  menu.showMenuFromViewRect(*this, {point, {0, 0}});
}

// Clearing the index also lets touchesEndedWithEvent handle releases again.
void KPGradientPickerView::didHideContentMenu() {
  mContextMenu_ = nullptr;
  mContextMenuIndex_ = -1;
}

void KPGradientPickerView::editSlider() {
  editColorOfSliderAt(mContextMenuIndex_);
  mContextMenu_ = nullptr;
  mContextMenuIndex_ = -1;
}

void KPGradientPickerView::deleteSlider() {
  // A copy of the list, though the points in it are shared; the gradient changes only at
  // setPoints, after the delegate has heard gradientWillChange.
  auto points = gradient_->points();
  const int index = mContextMenuIndex_;
  if (index <= 0 || index >= static_cast<int>(points.size()) - 1) {
    plat::reportInvariant("KPGradientPickerView::deleteSlider", "stop {} of {} is no inner stop", index,
                          points.size());
    return;
  }
  notify(&KPGradientPickerViewDelegate::gradientWillChange);
  points.erase(points.begin() + index);
  gradient_->setPoints(std::move(points));
  updateGradient();
  notify(&KPGradientPickerViewDelegate::gradientChanging);
  notify(&KPGradientPickerViewDelegate::gradientDidChange);
  mContextMenu_ = nullptr;
  mContextMenuIndex_ = -1;
  setNeedsDisplay();
}

void KPGradientPickerView::editColorOfSliderAt(int index) {
  const auto& points = gradient_->points();
  if (index < 0 || index >= static_cast<int>(points.size())) {
    plat::reportInvariant("KPGradientPickerView::editColorOfSliderAt", "no stop {} of {}", index,
                          points.size());
    return;
  }
  // The picker's callbacks carry a colour but no stop, so the index is remembered here for
  // setEditedStopColor.
  mColorEditingPosition_ = index;
  const auto top = oZUtility::topMostController();
  if (!top) return;
  if (!mColorPicker_) {
    mColorPicker_ =
        plat::ui::ViewController::make<KPFloatingColorPicker>(KPColorPickerOptions{colorPickerOptions_});
    mColorPicker_->setIsBGRAFormat(false);
    mColorPicker_->setOriginalColor(points[static_cast<size_t>(index)]->color());
    mColorPicker_->setDelegate(std::static_pointer_cast<KPGradientPickerView>(shared_from_this()));
  }
  mColorPicker_->showInAt(top, convertPointToView(center(), top->view().get()));
}

void KPGradientPickerView::setEditedStopColor(const Color& color) {
  const auto& points = gradient_->points();
  // Checked again on each colour, because the list can shrink while the picker is open.
  if (mColorEditingPosition_ < 0 || mColorEditingPosition_ >= static_cast<int>(points.size())) {
    plat::reportInvariant("KPGradientPickerView", "the edited stop {} of {} is gone", mColorEditingPosition_,
                          points.size());
    return;
  }
  points[static_cast<size_t>(mColorEditingPosition_)]->setColor(color);
}

void KPGradientPickerView::colorPickerWillChange(KPFloatingColorPicker&) {
  notify(&KPGradientPickerViewDelegate::gradientWillChange);
}

void KPGradientPickerView::colorPickerColorChanging(KPFloatingColorPicker&, const Color& color) {
  setEditedStopColor(color);
  notify(&KPGradientPickerViewDelegate::gradientChanging);
  updateGradient();
}

void KPGradientPickerView::colorPickerColorChanged(KPFloatingColorPicker&, const Color& color) {
  setEditedStopColor(color);
  notify(&KPGradientPickerViewDelegate::gradientDidChange);
  updateGradient();
}

void KPGradientPickerView::colorPickerClosed(KPFloatingColorPicker&) {
  // Dropping the picker makes the next edit build a new one that starts from its own stop's
  // colour.
  mColorPicker_.reset();
}

void KPGradientPickerView::draw(GraphicsContext& context) {
  if (!mPreviewImage_) return;
  const Rect strip = stripRect();
  const Color text = textPrimaryColor1();
  {
    // The saver keeps the pattern fill from leaking into later drawing. The checkerboard lies
    // under the ramp so that translucent colours show as such.
    GraphicsContext::StateSaver saver(context);
    if (mCheckerboard_) context.setFillPattern(*mCheckerboard_);
    context.fillRect(strip);
  }
  if (!mPreviewImage_->isEmpty()) context.drawImage(*mPreviewImage_->getAlphaBlendedUIImage(), strip);
  // Drawn before the stops, so their lines and thumbs cover the text.
  drawHint(context);
  const double width = bounds().width();
  for (const auto& point : gradient_->points()) {
    const double x = stopX(point->position());
    const auto line =
        plat::graphics::Path::rect({x - kSliderWidth / 2, kThumbSize, kSliderWidth, strip.height()});
    GraphicsContext::StateSaver saver(context);
    context.setLineWidth(1);
    context.setStrokeColor(text);
    context.setFillColor(backgroundDark());
    context.fill(line);
    context.stroke(line);
    // The thumb is 16 wide, so its middle falls on stopX: at 0.5 on a 218 wide view it spans 101
    // to 117, around 109.
    const auto thumb = plat::graphics::Path::roundedRect(
        {(width - kThumbSize) * point->position() + 1, 2, kThumbSize - 2, kThumbSize - 2}, kCornerRadius);
    if (mCheckerboard_) {
      GraphicsContext::StateSaver pattern(context);
      context.setFillPattern(*mCheckerboard_);
      context.fill(thumb);
    }
    context.setFillColor(point->color());
    context.fill(thumb);
    context.stroke(thumb);
  }
}

void KPGradientPickerView::drawHint(GraphicsContext& context) const {
  plat::graphics::TextAttributes attributes;
  attributes.font = schemeFont(kHintFontSize, KPSchemeStyle::bold);
  attributes.foregroundColor = textPrimaryColor1();
  attributes.strokeColor = backgroundLight();
  attributes.strokeWidth = -1.5;
  const plat::graphics::AttributedString hint(L("Tap to add more control points"), attributes);
  const Rect strip = stripRect();
  // Measured against the strip's width first, so that the text block can be centred by its real
  // size.
  const plat::Size size = plat::graphics::TextLayout::measure(hint, strip.width());
  plat::graphics::TextLayout::drawInRect(
      hint, context,
      {strip.midX() - size.width / 2, strip.midY() - size.height / 2, size.width, size.height});
}
