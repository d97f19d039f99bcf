/*
 * Builds the segment views at layout and turns a touch-down into a selection. When there are
 * items, a layout pass drops the old views, makes new ones, shows the remembered selection on them
 * and puts a fresh outline on top. Segment views and their gradients sit in two arrays kept in
 * step, so one index addresses both. A touch finds its index by division, selects it and then
 * tells the delegate; selecting from code takes the same path without that call.
 */
#include "uikit/oZSegmentedControl.h"

#include "core/oZSettings.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

namespace {

void segmentsAreFixed() {
  plat::logDebug("oZSegmentedControl: segments change only through setItemsIsVertical");
}

}  // namespace

oZSegmentedControl::oZSegmentedControl(std::vector<Item> items, Rect frame, bool isVertical)
    : View(frame), objectArray_(std::move(items)), isVertical_(isVertical) {
  setBackgroundColor(Color::clear());
}

// The selection returns to the first segment, because the old index could lie past the end of the
// new items. The new views appear with the layout pass requested here.
void oZSegmentedControl::setItemsIsVertical(std::vector<Item> items, bool isVertical) {
  for (const auto& view : viewsArray_) view->removeFromSuperview();
  objectArray_ = std::move(items);
  isVertical_ = isVertical;
  selectedSegmentIndex_ = 0;
  setNeedsLayout();
}

void oZSegmentedControl::insertSegmentWithTitleAtIndex(const std::string&, uint32_t) {
  segmentsAreFixed();
}

void oZSegmentedControl::insertSegmentWithImageAtIndex(const plat::graphics::Image&, uint32_t) {
  segmentsAreFixed();
}

void oZSegmentedControl::removeSegmentAtIndexAnimated(uint32_t, bool) {
  segmentsAreFixed();
}

void oZSegmentedControl::removeAllSegments() {
  segmentsAreFixed();
}

void oZSegmentedControl::setTitleForSegmentAtIndex(const std::string&, uint32_t) {
  segmentsAreFixed();
}

void oZSegmentedControl::setImageForSegmentAtIndex(const plat::graphics::Image&, uint32_t) {
  segmentsAreFixed();
}

void oZSegmentedControl::layoutSubviews() {
  View::layoutSubviews();
  setCornerRadius(0);
  setClipsToBounds(true);
  createSegments();
  // The rebuilt gradients start at alpha 0, so the remembered selection has to be shown again.
  selectSegment(selectedSegmentIndex_);
  // Added last so that the outline lies above the segments just created.
  replaceCoverView();
}

void oZSegmentedControl::replaceCoverView() {
  if (coverView_) coverView_->removeFromSuperview();
  coverView_ = View::make<View>(bounds());
  coverView_->setBackgroundColor(Color::clear());
  coverView_->setBorderWidth(1);
  coverView_->setBorderColor(Color{0.4, 0.4, 0.4, 1});
  coverView_->setCornerRadius(5);
  // The cover spans the whole control and must not take touches meant for what lies under it.
  coverView_->setUserInteractionEnabled(false);
  setCornerRadius(5);
  setClipsToBounds(true);
  addSubview(coverView_);
}

void oZSegmentedControl::createSegments() {
  if (objectArray_.empty()) return;
  for (const auto& view : viewsArray_) view->removeFromSuperview();
  for (const auto& view : bgViewArray_) view->removeFromSuperview();
  viewsArray_.clear();
  bgViewArray_.clear();
  const auto gradient = oZSettings::getSettings().getDiagonalGradient();
  for (size_t i = 0; i < objectArray_.size(); ++i) {
    auto item = createViewAtIndex(i);
    addSubview(item);
    auto background = View::make<plat::ui::GradientView>(item->frame());
    background->setColors(gradient.colors);
    background->setStartPoint(gradient.startPoint);
    background->setEndPoint(gradient.endPoint);
    background->setAlpha(0);
    // The item has to be a subview already, since the gradient is placed relative to it.
    insertSubviewBelowSubview(background, item);
    viewsArray_.push_back(item);
    bgViewArray_.push_back(background);
  }
}

// The n segments share what remains after n + 1 gaps of one point. With a width of 304 and three
// items in a row, s is (304 - 4) / 3 = 100, so the segments start at 1, 102 and 203 and the last
// ends at 303.
std::shared_ptr<View> oZSegmentedControl::createViewAtIndex(size_t index) {
  const double n = static_cast<double>(objectArray_.size());
  const double i = static_cast<double>(index);
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  Rect frame;
  if (isVertical_) {
    const double s = (h - (n + 1)) / n;
    frame = {1, i * s + i + 1, w - 2, s};
  } else {
    const double s = (w - (n + 1)) / n;
    frame = {i * s + i + 1, 1, s, h - 2};
  }
  std::shared_ptr<View> view;
  if (const auto* image = std::get_if<plat::graphics::Image>(&objectArray_[index])) {
    auto imageView = View::make<plat::ui::ImageView>(frame);
    imageView->setImage(*image);
    imageView->setContentMode(plat::ui::ContentMode::Center);
    view = imageView;
  } else {
    auto label = View::make<plat::ui::Label>(frame);
    label->setText(std::get<std::string>(objectArray_[index]));
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
    label->setFont(plat::graphics::Font::namedOrSystem("Verdana", 12));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextColor(Color::white());
    view = label;
  }
  view->setBackgroundColor(colorUnselected_);
  return view;
}

// Before the first layout there are no views and this does nothing; selectSegment still records
// the index, and layoutSubviews shows it later.
void oZSegmentedControl::showSelection(size_t index, bool selected) {
  if (index >= viewsArray_.size()) return;
  viewsArray_[index]->setBackgroundColor(selected ? Color::clear() : colorUnselected_);
  bgViewArray_[index]->setAlpha(selected ? 1 : 0);
}

void oZSegmentedControl::selectSegment(uint32_t index) {
  if (index >= objectArray_.size()) return;
  // The old segment goes off first: if index is already the selected one, the reverse order would
  // leave it unlit.
  showSelection(selectedSegmentIndex_, false);
  showSelection(index, true);
  selectedSegmentIndex_ = index;
}

void oZSegmentedControl::fireSelecttor() {
  if (auto d = delegate()) d->segmentControlSegmentSelected(*this, static_cast<int>(selectedSegmentIndex_));
}

void oZSegmentedControl::touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event&) {
  if (objectArray_.empty() || touches.empty()) return;
  const auto point = touches.front()->locationInView(this);
  const int n = static_cast<int>(objectArray_.size());
  // Whole-number division: a width of 304 with three items gives 101, so a touch at x = 150 gives
  // index 1.
  const int length = static_cast<int>(isVertical_ ? bounds().size.height : bounds().size.width) / n;
  const int position = static_cast<int>(isVertical_ ? point.y : point.x);
  // With fewer points than segments the length is 0, and index 0 stands in for a division by zero.
  touchBeginAtIndex_ = length == 0 ? 0 : position / length;
  if (touchBeginAtIndex_ != static_cast<int>(selectedSegmentIndex_)) {
    if (touchBeginAtIndex_ >= 0) selectSegment(static_cast<uint32_t>(touchBeginAtIndex_));
    fireSelecttor();
  }
}
