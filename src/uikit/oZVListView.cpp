/*
 * Builds one square cell per item inside a scroll view that is made anew at each load, and runs
 * selection and drag reordering on those cells. A load asks the weakly held delegate for the item
 * count, creates the cells in index order, so that a cell's place in cellViews_ is its slot, and
 * attaches fresh gesture recognisers. Taps and presses are matched to a slot by slotAtPoint in
 * list coordinates. A drag runs through startCellSwap, moveCellSwap and endCellSwap in that order,
 * which share swapCell_, lastPoint_ and currentSwapTarget_.
 */
#include "uikit/oZVListView.h"

#include <algorithm>
#include <cmath>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZListPlaceholderImage.h"
#include "uikit/oZListScaffold.h"
#include "uikit/oZScrollView.h"
#include "uikit/oZVListCell.h"
#include "uikit/oZVListDelegate.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::GestureRecognizer;
using plat::ui::GestureState;
using plat::ui::View;
using plat::ui::ViewAnimator;

oZVListView::oZVListView(Rect frame) : View(frame) {}

// A cell lifted by a drag hangs in another controller's view, so it has to be taken out explicitly
// rather than left to go with the list.
oZVListView::~oZVListView() {
  cleanup();
}

// The first load waits until here because it calls shared_from_this, which finds no owner while
// the constructor is still running.
void oZVListView::didMake() {
  View::didMake();
  reloadData();
}

void oZVListView::layoutSubviews() {
  View::layoutSubviews();
  // slotFrame depends on the height but not on the present width, so only a new height calls for
  // placing the cells again.
  if (bounds().height() != placedHeight_) placeCells();
}

void oZVListView::placeCells() {
  placedHeight_ = bounds().height();
  for (size_t index = 0; index < cellViews_.size(); ++index) {
    const auto& cell = cellViews_[index];
    // The lifted cell lives in another view, where slot coordinates mean nothing; endCellSwap
    // brings it home.
    if (cell == swapCell_) continue;
    const Rect slot = slotFrame(int(index));
    // The centre, not the frame: a cell may be turned.
    cell->setCenter({slot.midX(), slot.midY()});
  }
  // Left out during a drag, when the selected cell may be the lifted one, whose frame is in
  // another view's coordinates.
  if (const auto cell = cellForIndex(selectedItemIndex_); cell && !isCellSwapping_)
    scrollView_->scrollRectToVisibleAnimated(cell->frame(), false);
}

void oZVListView::reloadData() {
  initialize();
}

// The slack above the cells is the list height less all pitches, never below zero. With a width of
// 60 and a height of 400, 4 items take 4 * 63 = 252, so slot 0 starts at 148 and slot 3 at 337; 10
// items take 630, so the slack is 0 and slot 2 starts at 126.
Rect oZVListView::slotFrame(int index) const {
  const double pitch = buttonSize_ + kCellGap;
  const double top = std::max(bounds().height() - pitch * itemCount_, 0.0);
  return {0, pitch * index + top, buttonSize_, buttonSize_};
}

// Counts a gap after the last cell too, in step with the pitch in slotFrame: 4 cells of width 60
// need 252 points.
double oZVListView::getHeightForItems(long count) const {
  return double(count) * (buttonSize_ + kCellGap);
}

// Starts from nothing on each load: the selection and any drag under way are dropped, while the
// scroll offset is carried over to the new scroll view.
void oZVListView::initialize() {
  // Read before cleanup, which releases the scroll view that holds it.
  const Point offset = scrollView_ ? scrollView_->contentOffset() : Point{};
  cleanup();
  // Set together with itemCount_ before any cell is made, because slotFrame and the content size
  // are worked out from both.
  buttonSize_ = bounds().width();
  auto host = delegate();
  itemCount_ = host ? host->numberOfItems(*this) : 0;

  scrollView_ = oZListScaffold::makeScrollView(
      bounds(), {buttonSize_, getHeightForItems(itemCount_)},
      plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight, offset);
  auto& scroll = *scrollView_;
  scroll.setDelegate(std::dynamic_pointer_cast<oZVListView>(shared_from_this()));
  addSubview(scrollView_);

  // Must come before the loop, since createCell skips each index whose flag is already set.
  flags_.reset(itemCount_);
  for (int i = 0; i < itemCount_; ++i) createCell(i);
  // The cells were just made in their slots for this height, so a layout pass at the same height
  // has nothing to do.
  placedHeight_ = bounds().height();

  setBackgroundColor(Color::clear());
  setClipsToBounds(true);
  scroll.setClipsToBounds(true);
  initGestureRecognizers();
}

void oZVListView::initGestureRecognizers() {
  // A reload makes new recognisers; the old ones must not fire as well.
  if (longPressRecognizer_) removeGestureRecognizer(longPressRecognizer_);
  if (tapRecgonizer_) removeGestureRecognizer(tapRecgonizer_);
  std::weak_ptr<View> weakSelf = weak_from_this();
  // Wraps a member function so that the recogniser holds the list weakly; a strong reference would
  // form a cycle, as the list owns its recognisers.
  auto target = [weakSelf](void (oZVListView::*method)(GestureRecognizer&)) {
    return [weakSelf, method](GestureRecognizer& recognizer) {
      if (auto self = std::static_pointer_cast<oZVListView>(weakSelf.lock())) ((*self).*method)(recognizer);
    };
  };
  longPressRecognizer_ = GestureRecognizer::make<plat::ui::LongPressGestureRecognizer>();
  longPressRecognizer_->addTarget(target(&oZVListView::longPressed));
  longPressRecognizer_->setMinimumPressDuration(kLongPressDuration);
  longPressRecognizer_->setAllowableMovement(kLongPressMovement);
  // With a mouse a left drag on a cell lifts it (the wheel scrolls the list).
  longPressRecognizer_->setBeginsOnPointerDrag(true);
  longPressRecognizer_->setDelegate(std::dynamic_pointer_cast<oZVListView>(shared_from_this()));
  addGestureRecognizer(longPressRecognizer_);
  // Scrolling waits until the long press has failed, so one drag cannot both lift a cell and
  // scroll the list. The scroll view is new after each load, so this link has to be made again.
  if (scrollView_) scrollView_->panGestureRecognizer()->requireGestureRecognizerToFail(longPressRecognizer_);
  tapRecgonizer_ = GestureRecognizer::make<plat::ui::TapGestureRecognizer>();
  tapRecgonizer_->addTarget(target(&oZVListView::tap));
  tapRecgonizer_->setNumberOfTapsRequired(1);
  tapRecgonizer_->setNumberOfTouchesRequired(1);
  addGestureRecognizer(tapRecgonizer_);
}

// Looks up by present slot, so during a drag the answer follows the swaps made in moveCellSwap.
std::shared_ptr<oZVListCell> oZVListView::cellForIndex(int index) const {
  if (index < 0 || size_t(index) >= cellViews_.size()) return nullptr;
  return cellViews_[size_t(index)];
}

bool oZVListView::isCellCreated(int index) const {
  return flags_.isCreated(index);
}

void oZVListView::destroyCell(int index) {
  flags_.destroy(index);
}

// Appends to cellViews_, so a cell lands in the right slot only when indexes are created in
// ascending order, as initialize does. Negative indexes and those already flagged are ignored,
// which lets the scroll and selection windows ask for the same items repeatedly.
void oZVListView::createCell(int index) {
  if (index < 0 || isCellCreated(index)) return;
  auto cell = View::make<oZVListCell>(slotFrame(index));
  cell->setTextBelowImage(textBelowImage_);
  scrollView_->addSubview(cell);
  cellViews_.push_back(cell);
  // The list finds the cell under a finger itself with slotAtPoint, so the cells need no touches
  // of their own.
  cell->setUserInteractionEnabled(false);
  cell->setBackgroundColor(Color::clear());
  auto host = delegate();
  if (host) {
    if (auto text = host->listViewTextAtIndex(*this, index)) cell->setupText(text);
    if (auto view = host->listViewCustomSelectionView(*this, index)) cell->setupCustomSelectionView(view);
    host->listViewSelectionImageAtIndex(*this, index);
  }
  cell->setupImage(setupImageAtIndex(index));
  const double scale = host ? host->listViewImageScaleAt(*this, index) : 1;
  cell->iconView()->setTransform(plat::AffineTransform::scaling(scale, scale));
  if (host) {
    if (auto view = host->listViewCustomView(*this, index)) cell->setupCustomView(view);
    host->listViewCustomizeCellAtIndex(*this, *cell, index);
  }
  flags_.markCreated(index);
}

// Refills an existing cell in place, keeping its slot and its entry in cellViews_. Empty answers
// from the delegate are passed on as well, where createCell skips them, because this cell was
// filled before.
void oZVListView::reloadDataForCell(int index) {
  if (!isCellCreated(index)) return;
  auto cell = cellForIndex(index);
  if (!cell) return;
  // Walks a copy, since removing a view changes the list of subviews being walked.
  for (const auto& view : std::vector(cell->subviews())) view->removeFromSuperview();
  auto host = delegate();
  cell->setupText(host ? host->listViewTextAtIndex(*this, index) : std::nullopt);
  if (host) {
    cell->setupCustomView(host->listViewCustomView(*this, index));
    cell->setupCustomSelectionView(host->listViewCustomSelectionView(*this, index));
    host->listViewSelectionImageAtIndex(*this, index);
  }
  cell->setupImage(setupImageAtIndex(index));
  if (host) host->listViewCustomizeCellAtIndex(*this, *cell, index);
}

// Prefers the delegate's image and falls back to a placeholder in the delegate's colour and aspect
// ratio, or white and 1 without a delegate. The placeholder call is given dummyImages_, which
// cleanup empties.
plat::graphics::Image oZVListView::setupImageAtIndex(int index) {
  auto host = delegate();
  if (host) {
    if (auto image = host->listViewImageAtIndex(*this, index)) return *image;
  }
  const Color color = host ? host->listViewCellColor(*this, index) : Color::white();
  const float aspect = host ? host->listViewCellAspectRatio(*this, index) : 1.0f;
  return oZListPlaceholderImage::keptPlaceholder(color, aspect, dummyImages_);
}

// Rounds up so that a partly shown cell counts: an extent of 400 with cells of 60 gives 6.67,
// hence 7.
long oZVListView::cellsPerExtent(double extent) const {
  // A list loaded before it was laid out has cells of no size; dividing by
  // that would ask for an unbounded window.
  if (!(buttonSize_ > 0)) return 0;
  return long(std::ceil(extent / buttonSize_));
}

// Asks the delegate for its count afresh instead of using itemCount_, so items added since the
// load can get cells.
void oZVListView::createCellsInWindow(long first, long last) {
  auto host = delegate();
  if (!host || buttonSize_ <= 0) return;
  const long count = host->numberOfItems(*this);
  oZListScaffold::buildRange(first, last, count, [this](int i) { createCell(i); });
}

// Covers one list height above the top cell and two from it downwards. With cells of 60, a height
// of 400 and an offset of 130, top is 2 and m is 7, so the window runs from -5 to 16.
void oZVListView::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
  if (!(buttonSize_ > 0)) return;
  const long top = long(std::floor(scrollView.contentOffset().y / buttonSize_));
  const long m = cellsPerExtent(bounds().height());
  createCellsInWindow(top - m, top + 2 * m);
}

void oZVListView::touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (scrollView_) scrollView_->setScrollEnabled(true);
}

void oZVListView::touchesMovedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {}

void oZVListView::touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (scrollView_) scrollView_->setScrollEnabled(true);
}

void oZVListView::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  if (scrollView_) scrollView_->setScrollEnabled(true);
}

// Tests the point in each cell's own coordinates, which takes scrolling and any transform into
// account. A point in the gap between two cells gives -1.
int oZVListView::slotAtPoint(Point point, const oZVListCell* skip) const {
  for (size_t i = 0; i < cellViews_.size(); ++i) {
    const auto& cell = cellViews_[i];
    if (cell.get() == skip) continue;
    if (cell->bounds().contains(cell->convertPointFromView(point, this))) return int(i);
  }
  return -1;
}

// The delegate can refuse the tap, first by its place inside the cell and then by item; either
// refusal leaves the selection as it was.
void oZVListView::tap(GestureRecognizer& recognizer) {
  const Point point = recognizer.locationInView(this);
  const int hit = slotAtPoint(point);
  if (hit < 0) return;
  if (auto host = delegate()) {
    const auto& cell = cellViews_[size_t(hit)];
    if (host->listViewIgnoreTouchAtPointAtIndex(*this, cell->convertPointFromView(point, this), hit)) return;
    if (!host->listViewIsItemSelectable(*this, hit)) return;
  }
  // Kept before the selection changes, as comparing the two indexes is what tells a new selection
  // from a repeated tap.
  const int previous = selectedItemIndex_;
  setSelectedItemIndex(hit);
  changeSelectionToFrom(hit, previous);
}

// Only reports; the selection itself has been changed by setSelectedItemIndex.
void oZVListView::changeSelectionToFrom(int to, int from) {
  auto host = delegate();
  if (!host) return;
  if (to != from)
    host->listViewItemSelected(*this, to);
  else
    host->listViewItemTapped(*this, to);
}

// Does not tell the delegate; tap does that separately. An empty list, a negative index or the
// present selection leaves everything unchanged, so clearing goes through unselectAll.
void oZVListView::setSelectedItemIndex(int index) {
  if (cellViews_.empty() || index < 0 || index == selectedItemIndex_) return;
  if (auto previous = cellForIndex(selectedItemIndex_)) previous->setSelected(false);
  const long m = cellsPerExtent(bounds().width());
  // Comes before the lookup below, so that an item added since the load has a cell to mark.
  createCellsInWindow(long(index) - 2 * m, long(index) + 2 * m);
  selectedItemIndex_ = index;
  if (auto cell = cellForIndex(index)) {
    cell->setSelected(true);
    if (!isCellSwapping_) scrollView_->scrollRectToVisibleAnimated(cell->frame(), true);
  }
}

// With the index at -1, the next tap on the same cell counts as a new selection, not as a repeated
// tap.
void oZVListView::unselectAll() {
  if (auto cell = cellForIndex(selectedItemIndex_)) cell->setSelected(false);
  selectedItemIndex_ = -1;
}

void oZVListView::makeSelectionVisible() {
  if (auto cell = cellForIndex(selectedItemIndex_))
    scrollView_->scrollRectToVisibleAnimated(cell->frame(), true);
}

void oZVListView::cleanup() {
  // Removes each cell from whatever view holds it, which includes a lifted cell in the top
  // controller's view.
  for (const auto& cell : cellViews_) cell->removeFromSuperview();
  cellViews_.clear();
  flags_.reset(0);
  dummyImages_.clear();
  if (scrollView_) {
    scrollView_->removeFromSuperview();
    scrollView_.reset();
  }
  swapCell_.reset();
  isCellSwapping_ = false;
  selectedItemIndex_ = -1;
}

// Only a mouse press is held back here; a finger's long press may begin in any case, and
// longPressed then ignores it if cells cannot be moved.
bool oZVListView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer != longPressRecognizer_.get()) return true;
  const auto& touches = recognizer.touches();
  if (std::none_of(touches.begin(), touches.end(), [](const auto& touch) { return touch->isPointerPress(); }))
    return true;
  const auto host = delegate();
  return !disableSwap_ && host && host->handlesMoveCell();
}

void oZVListView::longPressed(GestureRecognizer& recognizer) {
  auto host = delegate();
  if (disableSwap_ || !host || !host->handlesMoveCell()) return;
  const Point point = recognizer.locationInView(this);
  switch (recognizer.state()) {
    case GestureState::Began: {
      lastPoint_ = point;
      const int slot = slotAtPoint(point);
      if (slot >= 0) startCellSwap(slot);
      break;
    }
    case GestureState::Ended:
    // A cancelled press settles the cell in the slot it had reached, just as a normal release
    // does.
    case GestureState::Cancelled:
      if (isCellSwapping_) endCellSwap();
      break;
    default:
      if (isCellSwapping_) moveCellSwap(point);
      break;
  }
}

Rect oZVListView::slotFrameOnScreen(int slot, const View& host) const {
  return scrollView_->convertRectToView(slotFrame(slot), &host);
}

// Moves the cell into the top controller's view, so that the list's clipping does not cut it off
// while it is dragged. If this fails, isCellSwapping_ stays false and the rest of the press is
// ignored.
void oZVListView::startCellSwap(int slot) {
  auto cell = cellForIndex(slot);
  auto top = oZUtility::topMostController();
  if (!cell || !top) {
    plat::logWarning("oZVListView: no cell in slot {} or no screen to lift it into", slot);
    return;
  }
  isCellSwapping_ = true;
  currentSwapTarget_ = fromSwapIndex_ = slot;
  swapCell_ = cell;
  auto& host = *top->view();
  // Converted while the cell is still in the scroll view; after addSubview its frame would be read
  // against the wrong parent.
  const Rect onScreen = scrollView_->convertRectToView(cell->frame(), &host);
  host.addSubview(cell);
  cell->setFrame(onScreen);
  if (auto listener = delegate()) listener->listViewWillBeginDrag(*this, slot);
  ViewAnimator::animateWithDuration(kMoveDuration, [cell] {
    cell->setTransform(plat::AffineTransform::scaling(kLiftScale, kLiftScale));
    cell->setAlpha(kLiftAlpha);
  });
}

// Moves the lifted cell by the finger's step since lastPoint_, then trades slots with the cell at
// the finger's height. Lifting A from A B C and moving over B sends B up one pitch, makes the
// order B A C and sets currentSwapTarget_ to 1.
void oZVListView::moveCellSwap(Point point) {
  if (!swapCell_) return;
  const Point centre = swapCell_->center();
  swapCell_->setCenter({centre.x + point.x - lastPoint_.x, centre.y + point.y - lastPoint_.y});
  lastPoint_ = point;
  int target = -1;
  for (size_t i = 0; i < cellViews_.size() && target < 0; ++i) {
    const auto& cell = cellViews_[i];
    if (cell == swapCell_) continue;
    // Takes the middle of the cell for x, so only the finger's height matters and a drag may stray
    // sideways off the list.
    const Point probe{cell->bounds().width() / 2, cell->convertPointFromView(point, this).y};
    if (cell->bounds().contains(probe)) target = int(i);
  }
  if (target < 0 || target == currentSwapTarget_) return;
  moveCellToNextPositionIsUp(target, target > currentSwapTarget_);
  // Keeps cellViews_ in screen order, with the lifted cell at currentSwapTarget_ once that is
  // updated.
  std::swap(cellViews_[size_t(target)], cellViews_[size_t(currentSwapTarget_)]);
  currentSwapTarget_ = target;
}

// Shifts by one pitch, 63 points for a width of 60, negative when going up. The first cell cannot
// go up nor the last one down.
void oZVListView::moveCellToNextPositionIsUp(int slot, bool up) {
  auto cell = cellForIndex(slot);
  if (!cell || (up && slot == 0) || (!up && size_t(slot) + 1 == cellViews_.size())) return;
  const double step = (up ? -1 : 1) * (buttonSize_ + kCellGap);
  ViewAnimator::animateWithDuration(kMoveDuration, [cell, step] {
    Rect frame = cell->frame();
    frame.origin.y += step;
    cell->setFrame(frame);
  });
}

void oZVListView::endCellSwap() {
  auto cell = swapCell_;
  auto top = cell ? cell->superview() : nullptr;
  isCellSwapping_ = false;
  toSwapIndex_ = currentSwapTarget_;
  if (!cell || !top) {
    plat::logWarning("oZVListView: a drag ended without its lifted cell");
    swapCell_.reset();
    return;
  }
  const int from = fromSwapIndex_;
  const int to = toSwapIndex_;
  // Expressed in the coordinates of the view that holds the cell now, because it returns to the
  // scroll view only after the animation.
  const Rect destination = slotFrameOnScreen(to, *top);
  std::weak_ptr<View> weakSelf = weak_from_this();
  std::weak_ptr<oZScrollView> weakScroll = scrollView_;
  ViewAnimator::animateWithDuration(
      kMoveDuration,
      [cell, destination] {
        // Undone before the frame is set, since a frame set under a scale would not give the cell
        // its plain size.
        cell->setTransform({});
        cell->setAlpha(1);
        cell->setFrame(destination);
      },
      [weakSelf, weakScroll, cell, from, to](bool) {
        auto self = std::static_pointer_cast<oZVListView>(weakSelf.lock());
        auto scroll = weakScroll.lock();
        // A reload while the cell settled threw the cell away with its list.
        if (!self || !scroll || scroll != self->scrollView_) {
          cell->removeFromSuperview();
          return;
        }
        // Converted before addSubview changes the parent, so the cell does not jump. A cell that
        // has lost its parent meanwhile takes its slot's frame.
        const Rect inScroll = cell->superview()
                                  ? cell->superview()->convertRectToView(cell->frame(), scroll.get())
                                  : self->slotFrame(to);
        scroll->addSubview(cell);
        cell->setFrame(inScroll);
        if (from != to) {
          if (auto host = self->delegate()) host->listViewMoveCellFromIndexToIndex(*self, from, to);
        }
        // Another drag may have begun while this cell settled, or the delegate may have reloaded
        // in the call above; swapCell_ is then no longer this cell and is left alone.
        if (self->swapCell_ == cell) self->swapCell_.reset();
      });
  if (from != to) {
    // The swaps changed which cell each index names, so the marks are cleared on all cells, and
    // the index is reset to keep setSelectedItemIndex from returning early.
    for (const auto& each : cellViews_) each->setSelected(false);
    selectedItemIndex_ = -1;
    setSelectedItemIndex(to);
  }
}
