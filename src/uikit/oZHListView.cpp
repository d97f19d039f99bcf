/*
 * Shows a delegate's items as a horizontal strip of square cells with captions inside a scroll
 * view. A reload tears everything down, works out the sizes from the view's height, and builds the
 * cells again from the delegate's answers. Squares and captions sit in parallel vectors addressed
 * by item index, while flags_ records which items have been built. Taps, selection and scrolling
 * all work on these, and selecting or scrolling also asks for the cells near the visible part.
 */
#include "uikit/oZHListView.h"

#include <algorithm>
#include <cmath>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZHListDelegate.h"
#include "uikit/oZListPlaceholderImage.h"
#include "uikit/oZListScaffold.h"
#include "uikit/oZScrollView.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::GestureRecognizer;
using plat::ui::View;
using plat::ui::ViewAnimator;

oZHListView::oZHListView(Rect frame) : View(frame) {}

oZHListView::~oZHListView() {
  // Runs cleanup directly, which needs neither the delegate nor a shared pointer to this; the
  // latter can no longer be had during destruction.
  cleanup();
}

void oZHListView::didMake() {
  View::didMake();
  // The build takes shared and weak pointers to this, which don't work inside a constructor, so it
  // waits until the object has its owner.
  reloadData();
}

void oZHListView::reloadData() {
  initialize();
}

// At a height of 100 the inset is 2, the square 86 and the gap 0, so item 0 starts at x 2 and item
// 1 at 2 + 88 = 90.
Rect oZHListView::squareFrame(int index) const {
  return {inflateSize_ + (inflateSize_ + buttonSize_ + buttonGap_) * float(index), inflateSize_, buttonSize_,
          buttonSize_};
}

plat::Size oZHListView::getCellSize() const {
  return {buttonSize_ - 2.0, buttonSize_ - 2.0};
}

void oZHListView::initialize() {
  // Read before cleanup drops the old scroll view, so that a reload keeps the scroll position.
  const Point offset = scrollView_ ? scrollView_->contentOffset() : Point{};
  cleanup();
  // The sizes follow the height up to a cap. A height of 100 gives a margin of 7, an inset of 2
  // and a square of 100 - 14 = 86; at 200 the margin stops at 10 and the square is 180. The cap of
  // 0 leaves no extra gap at any height from 0 up.
  const float height = float(bounds().height());
  marginSize_ = std::min(0.07f * height, 10.0f);
  inflateSize_ = std::min(0.1f * height, 2.0f);
  buttonGap_ = std::min(0.01f * height, 0.0f);
  buttonSize_ = height - 2 * marginSize_;
  auto host = delegate();
  // Without a delegate the count is 0 and the strip is built empty.
  const int count = host ? host->numberOfItems(*this) : 0;

  // The content is wide enough for an inset after the last square too: five items of 86 need 2 +
  // 88 * 5 = 442, and the fifth square ends at 440.
  scrollView_ = oZListScaffold::makeScrollView(
      bounds(),
      {inflateSize_ + (inflateSize_ + buttonSize_) * float(count) + buttonGap_ * float(count), buttonSize_},
      plat::ui::AutoresizingFlexibleWidth, offset);
  auto& scroll = *scrollView_;
  scroll.setDelegate(std::dynamic_pointer_cast<oZHListView>(shared_from_this()));
  addSubview(scrollView_);

  // The flags must be reset before the loop, because createCell skips items marked as built.
  flags_.reset(count);
  // Cells are appended to the vectors, so building from 0 upwards is what makes a square's
  // position equal its item index.
  for (int i = 0; i < count; ++i) createCell(i);
  setBackgroundColor(Color::clear());
  initGestureRecognizers();
}

void oZHListView::initGestureRecognizers() {
  // A reload makes a new recogniser; the old one must not fire as well.
  if (tapRecognizer_) removeGestureRecognizer(tapRecognizer_);
  // The list holds the recogniser, so a strong pointer in its target would form a cycle and keep
  // both alive.
  std::weak_ptr<View> weakSelf = weak_from_this();
  tapRecognizer_ = GestureRecognizer::make<plat::ui::TapGestureRecognizer>();
  tapRecognizer_->addTarget([weakSelf](GestureRecognizer& recognizer) {
    if (auto self = std::static_pointer_cast<oZHListView>(weakSelf.lock())) self->tap(recognizer);
  });
  tapRecognizer_->setNumberOfTapsRequired(1);
  tapRecognizer_->setNumberOfTouchesRequired(1);
  addGestureRecognizer(tapRecognizer_);
}

bool oZHListView::isCellCreated(int index) const {
  return flags_.isCreated(index);
}

// Touches the flag alone; the square and its caption stay in their vectors and in the scroll view.
void oZHListView::destroyCell(int index) {
  flags_.destroy(index);
}

std::shared_ptr<View> oZHListView::getCustomView(int index) const {
  if (index < 0 || size_t(index) >= customViews_.size()) return nullptr;
  return customViews_[size_t(index)];
}

std::shared_ptr<plat::ui::Label> oZHListView::getTextLabel(int index) const {
  if (index < 0 || size_t(index) >= texts_.size()) return nullptr;
  return texts_[size_t(index)];
}

void oZHListView::addCover(View& square) {
  auto host = delegate();
  auto cover = View::make<plat::ui::ImageView>(square.bounds().insetBy(4, 4));
  cover->setImage(oZUtility::imageNamed("tileCover.png").value_or(plat::graphics::Image{}));
  cover->setContentMode(plat::ui::ContentMode::ScaleToFill);
  // The tag is how reloadDataForCell and cleanup find the cover again, as no pointer to it is
  // kept.
  cover->setTag(kCoverTag);
  cover->setAlpha(host ? host->coverAlpha() : 1);
  square.addSubview(cover);
}

// Sized to the inset square divided by 1.1 and set against its top right corner. For a square of
// 86 the inset area is 78 wide, so the curl is about 70.9 wide and starts at x 11.1.
void oZHListView::addPageCurl(View& square) {
  const Rect r = square.bounds().insetBy(4, 4);
  const double w = r.width() / 1.1;
  const double h = r.height() / 1.1;
  auto curl = View::make<plat::ui::ImageView>(Rect{r.x() + r.width() - w, r.y(), w, h});
  curl->setImage(oZUtility::imageNamed("pageCurl.png").value_or(plat::graphics::Image{}));
  curl->setContentMode(plat::ui::ContentMode::ScaleToFill);
  curl->setTag(kPageCurlTag);
  square.addSubview(curl);
}

void oZHListView::createCell(int index) {
  if (index < 0 || isCellCreated(index)) return;
  auto host = delegate();
  auto square = View::make<View>(squareFrame(index));
  square->setUserInteractionEnabled(true);
  square->setBackgroundColor(Color::clear());
  scrollView_->addSubview(square);
  icons_.push_back(square);

  // A copy of the first position: when the label goes on top, both the caption and the square are
  // moved relative to it, so the order of the two moves doesn't matter.
  const Rect frame = square->frame();
  // The caption is a sibling of the square, not its child, so the press animation can scale the
  // two differently. It overlaps the square's bottom by 3 points and sticks out 3 on either side.
  auto caption = View::make<plat::ui::Label>(
      Rect{frame.x() - 3, frame.y() + buttonSize_ - 3, buttonSize_ + 6.0, kCaptionHeight});
  caption->setBackgroundColor(Color::clear());
  caption->setTextColor(Color::white());
  caption->setShadowColor(Color::black());
  caption->setShadowOffset({1, 1});
  caption->setFont(plat::graphics::Font::systemFont(11));
  caption->setTextAlignment(plat::graphics::TextAlignment::Center);
  caption->setText(host ? host->listViewTextAtIndex(*this, index).value_or("") : "");
  scrollView_->addSubview(caption);
  texts_.push_back(caption);

  if (host && host->shouldLabelBeAtTop(*this)) {
    caption->setFrame({caption->frame().x(), frame.y() + 6, caption->frame().width(), kCaptionHeight});
    square->setFrame({frame.x(), frame.y() + kCaptionHeight - 3, frame.width(), frame.height()});
  }
  // The order of adding sets the depth: custom view at the bottom, then the cover, then the page
  // curl.
  if (auto view = host ? host->listViewCustomView(*this, index) : nullptr) {
    square->addSubview(view);
    view->setFrame(square->bounds().insetBy(2, 2));
    customViews_.push_back(view);
  }
  if (host && host->hasCoverView()) addCover(*square);
  if (host && host->addPageCurlIndex(*this, index)) addPageCurl(*square);
  flags_.markCreated(index);
}

// Refreshes one built cell in place, keeping its square, the selection and the scroll position.
// Without a delegate it blanks the caption and stops.
void oZHListView::reloadDataForCell(int index) {
  if (!isCellCreated(index) || size_t(index) >= icons_.size()) return;
  auto host = delegate();
  const auto& square = icons_[size_t(index)];
  if (auto caption = getTextLabel(index))
    caption->setText(host ? host->listViewTextAtIndex(*this, index).value_or("") : "");
  if (!host) return;
  if (auto old = getCustomView(index)) {
    if (auto fresh = host->listViewCustomView(*this, index)) {
      fresh->setFrame(old->frame());
      // The new view goes in next to the old one before that is removed, so it takes the same
      // depth and stays under the cover and the curl.
      square->insertSubviewBelowSubview(fresh, old);
      old->removeFromSuperview();
      customViews_[size_t(index)] = fresh;
    }
  }
  if (host->hasCoverView()) {
    if (auto cover = square->viewWithTag(kCoverTag)) {
      square->bringSubviewToFront(cover);
      cover->setAlpha(host->coverAlpha());
    }
  }
  if (host->addPageCurlIndex(*this, index)) {
    if (auto curl = square->viewWithTag(kPageCurlTag)) {
      square->bringSubviewToFront(curl);
      const Rect r = square->bounds().insetBy(4, 4);
      curl->setFrame({r.x() + r.width() - r.width() / 1.1, r.y(), r.width() / 1.1, r.height() / 1.1});
    }
  }
}

// The delegate's own image wins; otherwise a placeholder is made from the cell's colour and aspect
// ratio, white and 1 when there is no delegate. cleanup empties dummyImages_, so a reload starts
// without the old ones.
plat::graphics::Image oZHListView::setupImageAtIndex(int index) {
  auto host = delegate();
  if (host) {
    if (auto image = host->listViewImageAtIndex(*this, index)) return *image;
  }
  const Color color = host ? host->listViewCellColor(*this, index) : Color::white();
  const float aspect = host ? host->listViewCellAspectRatio(*this, index) : 1.0f;
  return oZListPlaceholderImage::keptPlaceholder(color, aspect, dummyImages_);
}

void oZHListView::touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {}

void oZHListView::touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {}

void oZHListView::touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (scrollView_) scrollView_->setScrollEnabled(true);
}

void oZHListView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (scrollView_) scrollView_->setScrollEnabled(true);
}

void oZHListView::tap(GestureRecognizer& recognizer) {
  scrollView_->setScrollEnabled(true);
  // Squares and captions are placed in the scroll view's space, so the point must be in it too, or
  // a scrolled list would pick the wrong item.
  const Point point = recognizer.locationInView(scrollView_.get());
  auto host = delegate();
  for (size_t i = 0; i < icons_.size(); ++i) {
    if (icons_[i]->frame().contains(point)) {
      if (!host || host->listViewIsItemSelectable(*this, int(i))) {
        // With item 2 selected, a tap on item 5 reports the change 2 to 5, then the selection of
        // 5, then a change 5 to 5 from setSelectedItemIndex, which also applies the selection
        // colour and scrolls. Delegates must accept the repeated report.
        changeSelectionTo(int(i));
        setSelectedItemIndex(int(i));
      }
      // An item that can't be selected still ends the search here. After a selection the loop must
      // not go on, since the delegate may have reloaded the list and replaced icons_.
      return;
    }
    if (i < texts_.size() && texts_[i]->frame().contains(point) && host)
      host->listViewTextSelected(*this, int(i));
  }
}

// Indexes outside the squares are ignored, so a stored selection that has no square can be passed
// in.
void oZHListView::setSquareBackground(int index, const Color& color) {
  if (index >= 0 && size_t(index) < icons_.size()) icons_[size_t(index)]->setBackgroundColor(color);
}

void oZHListView::changeSelectionTo(int index) {
  if (index < 0 || size_t(index) >= icons_.size()) {
    plat::logWarning("oZHListView: selection of item {} among {} squares refused", index, icons_.size());
    return;
  }
  if (selectedItemIndex_ >= 0) setSquareBackground(selectedItemIndex_, Color::clear());
  auto host = delegate();
  // The change is reported while selectedItemIndex_ still holds the old item, and the selection
  // once it holds the new one.
  if (host) host->listViewChangeSelectedCellIndexTo(*this, selectedItemIndex_, index);
  selectedItemIndex_ = index;
  if (host) host->listViewItemSelected(*this, index);
  // Kept apart from the selection, so the second animation step finds the pressed square even if
  // the selection has moved on.
  animatingIndex_ = index;
  setSquareBackground(index, kSelectionBlue);

  animatePressStep(0.9, 1.1, &oZHListView::step1AnimationDone);
}

// Scales the pressed square and its caption, then calls the given member as the next step.
// Returning early leaves that step uncalled, which ends the chain.
void oZHListView::animatePressStep(double squareScale, double captionScale, void (oZHListView::*done)()) {
  // A reload during the press may have taken the square away.
  if (animatingIndex_ < 0 || size_t(animatingIndex_) >= icons_.size()) return;
  const auto square = icons_[size_t(animatingIndex_)];
  const auto caption = getTextLabel(animatingIndex_);
  std::weak_ptr<View> weakSelf = weak_from_this();
  ViewAnimator::animateWithDuration(
      kStepDuration,
      [square, caption, squareScale, captionScale] {
        square->setTransform(plat::AffineTransform::scaling(squareScale, squareScale));
        if (caption) caption->setTransform(plat::AffineTransform::scaling(captionScale, captionScale));
      },
      [weakSelf, done](bool) {
        if (auto self = std::static_pointer_cast<oZHListView>(weakSelf.lock())) ((*self).*done)();
      });
}

void oZHListView::step1AnimationDone() {
  // Back to full size, which completes the press begun at 0.9 and 1.1.
  animatePressStep(1, 1, &oZHListView::step2AnimationDone);
}

void oZHListView::step2AnimationDone() {}

long oZHListView::squaresPerWidth() const {
  // A list loaded before it was laid out has squares of no size; dividing by
  // that would ask for an unbounded window.
  const double pitch = double(buttonSize_) + double(buttonGap_);
  if (!(pitch > 0)) return 0;
  // Rounded up so that a partly visible square counts: 320 points over a pitch of 86 give 4.
  return long(std::ceil(bounds().width() / pitch));
}

// Asks for the cells from first to last. Overlapping windows cost little, because createCell
// returns at once for items already built.
void oZHListView::createCellsInWindow(long first, long last) {
  auto host = delegate();
  if (!host || squaresPerWidth() == 0) return;
  const long count = host->numberOfItems(*this);
  oZListScaffold::buildRange(first, last, count, [this](int i) { createCell(i); });
}

// Selects from code or after a tap, without calling listViewItemSelected. A negative index clears
// the selection: the old square loses its colour, the delegate is told, and nothing is painted or
// scrolled to.
void oZHListView::setSelectedItemIndex(int index) {
  if (icons_.empty()) return;
  if (selectedItemIndex_ >= 0) setSquareBackground(selectedItemIndex_, Color::clear());
  const long m = squaresPerWidth();
  // Two widths to either side: item 10 with 4 squares per width asks for 2 to 18. This comes
  // before the bounds check below, which needs the item's square.
  createCellsInWindow(long(index) - 2 * m, long(index) + 2 * m);
  if (auto host = delegate()) host->listViewChangeSelectedCellIndexTo(*this, selectedItemIndex_, index);
  selectedItemIndex_ = index;
  if (index < 0) return;
  if (size_t(index) >= icons_.size()) {
    plat::logWarning("oZHListView: selected item {} has no square among {}", index, icons_.size());
    return;
  }
  setSquareBackground(index, selectionColor_.value_or(kSelectionBlue));
  scrollView_->scrollRectToVisibleAnimated(icons_[size_t(index)]->frame(), true);
}

void oZHListView::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
  const double pitch = double(buttonSize_) + double(buttonGap_);
  if (!(pitch > 0)) return;
  const long left = long(std::floor(scrollView.contentOffset().x / pitch));
  const long m = squaresPerWidth();
  // From one width before the left edge to two after it. At offset 430 with a pitch of 86 and 4
  // squares per width, left is 5 and the window is 1 to 13.
  createCellsInWindow(left - m, left + 2 * m);
}

// Returns the list to its unbuilt state; the tap recogniser stays and is replaced by the next
// build. It can run on a list already emptied, as the destructor may do.
void oZHListView::cleanup() {
  for (const auto& square : icons_) {
    if (auto cover = square->viewWithTag(kCoverTag)) cover->removeFromSuperview();
    if (auto curl = square->viewWithTag(kPageCurlTag)) curl->removeFromSuperview();
    square->removeFromSuperview();
  }
  for (const auto& caption : texts_) caption->removeFromSuperview();
  for (const auto& view : customViews_) view->removeFromSuperview();
  icons_.clear();
  texts_.clear();
  customViews_.clear();
  flags_.reset(0);
  dummyImages_.clear();
  if (scrollView_) {
    scrollView_->removeFromSuperview();
    scrollView_.reset();
  }
  // The old index means nothing for new data, so a reload loses the selection and the owner has to
  // set it again.
  selectedItemIndex_ = -1;
}
