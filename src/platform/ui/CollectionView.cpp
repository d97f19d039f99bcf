/*
 * Shows the data source's items as cells where the layout puts them, keeping views only for what
 * the layout reports inside the bounds. Changes mark the cached counts or the layout invalid; the
 * next layout pass counts again, prepares the layout and matches the shown views to it, recycling
 * what left before placing what came. Cells are kept by item, while the layout speaks of
 * positions; the two differ only while an item is being moved, and two inverse mappings translate
 * between them. Batch updates are collected first, checked against the old and new counts, then
 * animated or replaced by a full reload.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/Control.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"

namespace plat::ui {

namespace {

// The comparisons are strict, so rectangles that only share an edge do not intersect: 0 to 10 and
// 10 to 20 fail at 10 < 10.
bool intersects(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

// Asks the collection view's delegate for the menu of the pressed item.
class CollectionView::ContextMenus : public ContextMenuInteractionDelegate {
 public:
  explicit ContextMenus(CollectionView& owner) : owner_(owner) {}
  std::shared_ptr<ContextMenuConfiguration> contextMenuInteractionConfigurationForMenuAtLocation(
      ContextMenuInteraction&, Point location) override {
    auto d = owner_.delegate();
    // There is no menu while an item is being moved, nor where no item lies under the press.
    auto path = owner_.movement_ ? std::nullopt : owner_.indexPathForItemAtPoint(location);
    if (!d || !path) return nullptr;
    return d->collectionViewContextMenuConfigurationForItemAtIndexPathPoint(owner_, *path, location);
  }

 private:
  CollectionView& owner_;
};

// What one batch collects. Deletes, reloads and the first path of a move name places before the
// update; inserts and the second path of a move name places after it.
struct CollectionView::Updates {
  std::vector<IndexPath> inserts;
  std::vector<IndexPath> deletes;
  std::vector<IndexPath> reloads;
  std::vector<std::pair<IndexPath, IndexPath>> moves;
};

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
  if (layout_) layout_->setCollectionView(this);
}

CollectionView::~CollectionView() {
  // The layout may have been given to another collection view since, so its pointer is cleared
  // only while it still leads here.
  if (layout_ && layout_->collectionView() == this) layout_->setCollectionView(nullptr);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  // The old layout is detached before the new one is attached, so setting the same layout again
  // still leaves it attached.
  if (layout_ && layout_->collectionView() == this) layout_->setCollectionView(nullptr);
  layout_ = std::move(layout);
  if (layout_) layout_->setCollectionView(this);
  layoutDidInvalidate();
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  reloadData();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(delegate);
  layoutDidInvalidate();
}

void CollectionView::didMoveToSuperview() {
  ScrollView::didMoveToSuperview();
  ensureTap();
}

void CollectionView::ensureTap() {
  // shared_from_this works only once a shared_ptr owns the view, which is not yet so in the
  // constructor. Both didMoveToSuperview and layoutSubviews therefore try, and tap_ makes sure the
  // setup happens once.
  if (tap_ || weak_from_this().expired()) return;
  tap_ = GestureRecognizer::make<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
    if (recognizer.state() == GestureState::Ended) handleTap(recognizer.locationInView(this));
  });
  // Controls inside cells still get their touches.
  tap_->setCancelsTouchesInView(false);
  addGestureRecognizer(tap_);
  contextMenus_ = std::make_shared<ContextMenus>(*this);
  contextMenuInteraction_ = ContextMenuInteraction::make(contextMenus_);
  contextMenuInteraction_->attachToView(shared_from_this());
}

void CollectionView::registerCellFactoryForReuseIdentifier(CellFactory factory,
                                                           const std::string& identifier) {
  cellFactories_[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryFactoryOfKindForReuseIdentifier(SupplementaryFactory factory,
                                                                          const std::string& kind,
                                                                          const std::string& identifier) {
  supplementaryFactories_[{kind, identifier}] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, const IndexPath&) {
  // Takes the cell queued last, if there is one, and only such a used cell gets prepareForReuse.
  // Otherwise the registered factory makes one, and a missing factory or a null result falls back
  // to a plain cell, so the caller gets a cell in either case.
  auto& queue = cellQueues_[identifier];
  if (!queue.empty()) {
    auto cell = queue.back();
    queue.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  std::shared_ptr<CollectionViewCell> cell;
  if (auto factory = cellFactories_.find(identifier); factory != cellFactories_.end())
    cell = factory->second();
  if (!cell) {
    logError("CollectionView : no cell registered for reuse identifier \"{}\"", identifier);
    cell = View::make<CollectionViewCell>();
  }
  // recycleCell files the cell under this identifier, so it must match the one asked for here or
  // the cell would never be found again.
  cell->setReuseIdentifier(identifier);
  return cell;
}

std::shared_ptr<CollectionReusableView>
CollectionView::dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
    const std::string& kind, const std::string& identifier, const IndexPath&) {
  // Works like the queue for cells, but the key also holds the kind, so a header and a footer with
  // the same identifier do not mix.
  auto& queue = supplementaryQueues_[{kind, identifier}];
  if (!queue.empty()) {
    auto view = queue.back();
    queue.pop_back();
    view->prepareForReuse();
    return view;
  }
  std::shared_ptr<CollectionReusableView> view;
  if (auto factory = supplementaryFactories_.find({kind, identifier});
      factory != supplementaryFactories_.end()) {
    view = factory->second();
  }
  if (!view) {
    logError("CollectionView : no {} view registered for reuse identifier \"{}\"", kind, identifier);
    view = View::make<CollectionReusableView>();
  }
  view->setReuseIdentifier(identifier);
  return view;
}

void CollectionView::reloadData() {
  // The data source is not asked for counts here. Shown views go to the reuse queues at once, and
  // counting and layout wait for the next pass or query, so several reloads in a row cost one
  // recount.
  countsValid_ = false;
  layoutValid_ = false;
  recycleAll();
  setNeedsLayout();
}

void CollectionView::reloadCountsIfNeeded() {
  if (countsValid_) return;
  counts_.clear();
  if (auto source = dataSource()) {
    // Negative counts from the data source are taken as zero, so the later comparisons and casts
    // to size_t can rely on counts that are not negative.
    const int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInCollectionView(*this));
    for (int64_t section = 0; section < sections; ++section) {
      counts_.push_back(std::max<int64_t>(0, source->collectionViewNumberOfItemsInSection(*this, section)));
    }
  }
  countsValid_ = true;
  // Selections of items that no longer exist go.
  std::erase_if(selected_, [this](const IndexPath& path) {
    return path.section >= int64_t(counts_.size()) || path.item >= counts_[size_t(path.section)];
  });
}

int64_t CollectionView::numberOfSections() {
  reloadCountsIfNeeded();
  return int64_t(counts_.size());
}

int64_t CollectionView::numberOfItemsInSection(int64_t section) {
  reloadCountsIfNeeded();
  // An unknown section has no items rather than being an error;
  // selectItemAtIndexPathAnimatedScrollPosition relies on this to turn down paths in such
  // sections.
  if (section < 0 || section >= int64_t(counts_.size())) return 0;
  return counts_[size_t(section)];
}

void CollectionView::layoutDidInvalidate() {
  layoutValid_ = false;
  setNeedsLayout();
}

void CollectionView::prepareLayoutIfNeeded() {
  reloadCountsIfNeeded();
  if (layoutValid_ || !layout_) return;
  // Set before the layout runs, so that a call that comes back here from prepareLayout or
  // setContentSize returns at the check above instead of preparing again without end.
  layoutValid_ = true;
  layout_->prepareLayout();
  const Size size = layout_->collectionViewContentSize();
  if (size != contentSize()) setContentSize(size);
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  ensureTap();
  // A layout that depends on the bounds can ask to be prepared again after a resize or scroll;
  // others keep their prepared state and only the visible elements are matched anew.
  if (layout_ && layoutValid_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
    layoutValid_ = false;
  prepareLayoutIfNeeded();
  updateVisibleElements();
}

void CollectionView::contentOffsetDidChange() {
  // While the layout is invalid nothing is placed from it, and the next layout pass does the work.
  // Otherwise the cells are updated right away, so they keep up with the scrolling.
  if (!layout_ || !layoutValid_) return;
  if (layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layoutValid_ = false;
  prepareLayoutIfNeeded();
  updateVisibleElements();
}

// Gives the position at which an item is shown during a move. The moving item takes the target,
// and the items between shift one place toward the gap it left. With from 1 and target 3, item 1
// shows at 3, item 2 at 1 and item 3 at 2; with from 3 and target 1, items 1 and 2 show at 2 and
// 3. Other sections are untouched.
IndexPath CollectionView::positionOfItem(const IndexPath& item) const {
  if (!movement_ || item.section != movement_->from.section) return item;
  const int64_t from = movement_->from.item, to = movement_->target.item, i = item.item;
  if (i == from) return {item.section, to};
  if (from < to && i > from && i <= to) return {item.section, i - 1};
  if (to < from && i >= to && i < from) return {item.section, i + 1};
  return item;
}

// The inverse of positionOfItem, and the two must change together. With from 1 and target 3,
// position 1 shows item 2, position 2 shows item 3 and position 3 shows item 1.
IndexPath CollectionView::itemAtPosition(const IndexPath& position) const {
  if (!movement_ || position.section != movement_->from.section) return position;
  const int64_t from = movement_->from.item, to = movement_->target.item, p = position.item;
  if (p == to) return {position.section, from};
  if (from < to && p >= from && p < to) return {position.section, p + 1};
  if (to < from && p > to && p <= from) return {position.section, p - 1};
  return position;
}

void CollectionView::updateVisibleElements() {
  // Placing and recycling call the data source and delegate, which may ask for visible cells and
  // so lead back here. The flag turns such a nested call away, as it would change cells_ and
  // supplementaries_ under the loops below.
  if (!layout_ || updatingVisible_) return;
  updatingVisible_ = true;
  std::vector<std::pair<IndexPath, CollectionViewLayoutAttributes>> cellPlaces;
  std::vector<CollectionViewLayoutAttributes> supplementaryPlaces;
  for (const auto& attributes : layout_->layoutAttributesForElementsInRect(bounds())) {
    if (attributes.category == CollectionElementCategory::Cell) {
      // The layout reports positions, while cells_ is keyed by item, so the path is translated
      // first. The moving item is left out here because its place comes from the finger, not from
      // its slot.
      const IndexPath item = itemAtPosition(attributes.indexPath);
      if (!movement_ || item != movement_->from) cellPlaces.emplace_back(item, attributes);
    } else {
      supplementaryPlaces.push_back(attributes);
    }
  }
  // The moving cell follows the finger wherever it is.
  if (movement_) {
    // The size and other attributes come from the target slot, but the frame is centred on the
    // finger: at point (100, 80) a 40 by 20 cell gets the origin (80, 70). It is added even when
    // its slot is outside the bounds, so the cell is not recycled during the move.
    if (auto target = layout_->layoutAttributesForItemAtIndexPath(movement_->target)) {
      auto attributes = *target;
      attributes.frame.origin = {movement_->point.x - attributes.frame.width() / 2,
                                 movement_->point.y - attributes.frame.height() / 2};
      cellPlaces.emplace_back(movement_->from, attributes);
    }
  }
  // Cells leave first, so the ones coming into view can reuse them.
  std::set<IndexPath> shownCells;
  for (const auto& place : cellPlaces) shownCells.insert(place.first);
  // The paths are gathered first because recycleCell erases from cells_, which must not happen
  // while this loop goes over it.
  std::vector<IndexPath> gone;
  for (const auto& [path, cell] : cells_) {
    if (!shownCells.contains(path)) gone.push_back(path);
  }
  for (const auto& path : gone) recycleCell(path);
  std::set<SupplementaryKey> shownSupplementaries;
  for (const auto& attributes : supplementaryPlaces)
    shownSupplementaries.insert({attributes.kind, attributes.indexPath});
  for (auto it = supplementaries_.begin(); it != supplementaries_.end();) {
    if (shownSupplementaries.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromSuperview();
    supplementaryQueues_[{it->first.first, it->second->reuseIdentifier()}].push_back(it->second);
    it = supplementaries_.erase(it);
  }
  for (const auto& [path, attributes] : cellPlaces) placeCell(path, attributes);
  for (const auto& attributes : supplementaryPlaces) placeSupplementary(attributes);
  if (movement_) {
    // New cells are inserted at the back, but those already there may lie above the moving one, so
    // it is raised on each update.
    if (auto moving = cells_.find(movement_->from); moving != cells_.end())
      bringSubviewToFront(moving->second);
  }
  updatingVisible_ = false;
}

void CollectionView::placeCell(const IndexPath& indexPath, const CollectionViewLayoutAttributes& attributes) {
  auto& cell = cells_[indexPath];
  // Noted before the cell is filled in, because the delegate is told at the end and only for a
  // cell that has just come into view.
  const bool isNew = !cell;
  if (isNew) {
    auto source = dataSource();
    cell = source ? source->collectionViewCellForItemAtIndexPath(*this, indexPath) : nullptr;
    if (!cell) {
      logError("CollectionView : the data source gave no cell for item {} of section {}", indexPath.item,
               indexPath.section);
      cell = View::make<CollectionViewCell>();
    }
    // A cell from the queue may still carry the selected state of its former item, and an item can
    // be selected while it has no cell, so the state is set from selected_ here.
    cell->setSelected(selected_.contains(indexPath));
    insertSubviewAtIndex(cell, 0);
  }
  // Without this, a reused cell placed during an animation could be seen sliding in from its
  // former place. The delegate hears of the cell only afterwards, when its frame is already set.
  ViewAnimator::performWithoutAnimation([&] { cell->applyLayoutAttributes(attributes); });
  if (isNew) {
    if (auto d = delegate()) d->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, indexPath);
  }
}

void CollectionView::placeSupplementary(const CollectionViewLayoutAttributes& attributes) {
  auto& view = supplementaries_[{attributes.kind, attributes.indexPath}];
  if (!view) {
    auto source = dataSource();
    // Unlike a missing cell, a missing supplementary view is replaced by an empty one without a
    // log entry.
    view = source ? source->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*this, attributes.kind,
                                                                                       attributes.indexPath)
                  : nullptr;
    if (!view) view = View::make<CollectionReusableView>();
    insertSubviewAtIndex(view, 0);
  }
  ViewAnimator::performWithoutAnimation([&] { view->applyLayoutAttributes(attributes); });
}

void CollectionView::recycleCell(const IndexPath& indexPath) {
  auto found = cells_.find(indexPath);
  if (found == cells_.end()) return;
  auto cell = found->second;
  cells_.erase(found);
  cell->removeFromSuperview();
  if (auto d = delegate()) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(*this, *cell, indexPath);
  cellQueues_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::recycleAll() {
  while (!cells_.empty()) recycleCell(cells_.begin()->first);
  for (auto& [key, view] : supplementaries_) {
    view->removeFromSuperview();
    supplementaryQueues_[{key.first, view->reuseIdentifier()}].push_back(view);
  }
  supplementaries_.clear();
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  // Runs a pending layout pass first, so the answer reflects a reload or scroll that has not been
  // laid out yet. The cells come in index path order, as cells_ is a sorted map.
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> result;
  for (const auto& [path, cell] : cells_) result.push_back(cell);
  return result;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> result;
  for (const auto& [path, cell] : cells_) result.push_back(path);
  return result;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
  layoutIfNeeded();
  auto found = cells_.find(indexPath);
  // Null means that the item has no cell at the moment, not that the item does not exist.
  return found == cells_.end() ? nullptr : found->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (const auto& [path, shown] : cells_) {
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

// Finds the layout's position under a point, which during a move need not be the item of that
// number. The layout is asked with a one by one rectangle centred on the point, as an empty one
// might match nothing; the exact test is then made against each frame.
std::optional<IndexPath> CollectionView::positionAtPoint(Point point) {
  prepareLayoutIfNeeded();
  if (!layout_) return std::nullopt;
  for (const auto& attributes :
       layout_->layoutAttributesForElementsInRect({point.x - 0.5, point.y - 0.5, 1, 1})) {
    if (attributes.category == CollectionElementCategory::Cell && !attributes.hidden &&
        attributes.frame.contains(point)) {
      return attributes.indexPath;
    }
  }
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
  auto position = positionAtPoint(point);
  if (!position) return std::nullopt;
  // During a move this gives the item shown under the point, not the one that belongs to that slot
  // in the data.
  return itemAtPosition(*position);
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
  prepareLayoutIfNeeded();
  return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : std::nullopt;
}

// Flags for the two axes can be combined, and an axis without a flag keeps its offset. If two
// flags name the same axis, the later line wins. For a frame from y 500 to 600 in a view 400 high
// with a bottom inset of 20, the bottom position gives 600 - 400 + 20 = 220.
void CollectionView::scrollToItemAtIndexPathAtScrollPositionAnimated(const IndexPath& indexPath,
                                                                     uint32_t position, bool animated) {
  const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
  if (!attributes) return;
  const Rect frame = attributes->frame;
  const Size size = bounds().size;
  const EdgeInsets inset = contentInset();
  Point offset = contentOffset();
  if (position & ScrollPositionTop) offset.y = frame.minY() - inset.top;
  if (position & ScrollPositionCenteredVertically) offset.y = frame.midY() - size.height / 2;
  if (position & ScrollPositionBottom) offset.y = frame.maxY() - size.height + inset.bottom;
  if (position & ScrollPositionLeft) offset.x = frame.minX() - inset.left;
  if (position & ScrollPositionCenteredHorizontally) offset.x = frame.midX() - size.width / 2;
  if (position & ScrollPositionRight) offset.x = frame.maxX() - size.width + inset.right;
  if (position == ScrollPositionNone) {
    scrollRectToVisibleAnimated(frame, animated);
    return;
  }
  // Items near an end cannot reach the wanted place: with a maximum of 600, an offset of 950
  // becomes 600.
  const Point minimum = minimumContentOffset();
  const Point maximum = maximumContentOffset();
  setContentOffsetAnimated(
      {std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)}, animated);
}

void CollectionView::setAllowsMultipleSelection(bool allows) {
  allowsMultipleSelection_ = allows;
  if (allows || selected_.size() <= 1) return;
  // Only the first stays.
  const IndexPath keep = *selected_.begin();
  // Goes over a copy, because deselecting erases from selected_ and would invalidate the iterator.
  // The kept path is a copy for the same reason.
  for (const auto& path : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
    if (path != keep) deselectItemAtIndexPathAnimated(path, false);
  }
}

// Selection from code: no path clears the whole selection, and without multiple selection the
// others are dropped first. The delegate is neither asked nor told, unlike in selectFromTap.
void CollectionView::selectItemAtIndexPathAnimatedScrollPosition(std::optional<IndexPath> indexPath,
                                                                 bool animated, uint32_t position) {
  if (!indexPath || !allowsMultipleSelection_) {
    for (const auto& path : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
      if (!indexPath || path != *indexPath) deselectItemAtIndexPathAnimated(path, false);
    }
  }
  if (!indexPath || indexPath->section < 0 || indexPath->item < 0 ||
      indexPath->item >= numberOfItemsInSection(indexPath->section)) {
    return;
  }
  selected_.insert(*indexPath);
  // An item without a cell needs nothing more here, as placeCell reads selected_ when its cell
  // comes into view.
  if (auto cell = cells_.find(*indexPath); cell != cells_.end()) cell->second->setSelected(true);
  if (position != ScrollPositionNone)
    scrollToItemAtIndexPathAtScrollPositionAnimated(*indexPath, position, animated);
}

void CollectionView::deselectItemAtIndexPathAnimated(const IndexPath& indexPath, bool) {
  selected_.erase(indexPath);
  if (auto cell = cells_.find(indexPath); cell != cells_.end()) cell->second->setSelected(false);
}

void CollectionView::handleTap(Point point) {
  // Taps do nothing during a move, when items are shown away from their own index paths.
  if (!allowsSelection_ || movement_) return;
  // A control inside a cell (a button on it) answers its own tap.
  for (auto view = hitTestWithEvent(point, nullptr); view && view.get() != this; view = view->superview()) {
    if (dynamic_cast<const Control*>(view.get())) return;
  }
  if (auto indexPath = indexPathForItemAtPoint(point)) selectFromTap(*indexPath);
}

void CollectionView::selectFromTap(const IndexPath& indexPath) {
  auto d = delegate();
  // Only with multiple selection does a tap on a selected item deselect it. Otherwise the item
  // stays selected and the delegate is told of the selection again.
  if (allowsMultipleSelection_ && selected_.contains(indexPath)) {
    if (d && !d->collectionViewShouldDeselectItemAtIndexPath(*this, indexPath)) return;
    deselectItemAtIndexPathAnimated(indexPath, true);
    if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, indexPath);
    return;
  }
  // Asked before anything is dropped, so a refusal leaves the former selection as it was.
  if (d && !d->collectionViewShouldSelectItemAtIndexPath(*this, indexPath)) return;
  if (!allowsMultipleSelection_) {
    for (const auto& path : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
      if (path == indexPath) continue;
      deselectItemAtIndexPathAnimated(path, true);
      if (d) d->collectionViewDidDeselectItemAtIndexPath(*this, path);
    }
  }
  selected_.insert(indexPath);
  if (auto cell = cells_.find(indexPath); cell != cells_.end()) cell->second->setSelected(true);
  if (d) d->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
}

void CollectionView::performBatchUpdatesCompletion(const std::function<void()>& updates,
                                                   std::function<void(bool finished)> completion) {
  if (batch_) {
    // Nested: one batch.
    if (updates) updates();
    if (completion) completion(true);
    return;
  }
  // counts_ has to hold the counts from before the data changes, since applyUpdates checks the
  // batch against them. The data source should therefore change its data inside the updates block.
  reloadCountsIfNeeded();
  batch_ = std::make_unique<Updates>();
  if (updates) updates();
  // The batch is taken out and cleared before it is applied, so an update requested by a callback
  // during applyUpdates starts a batch of its own.
  Updates collected = std::move(*batch_);
  batch_.reset();
  applyUpdates(std::move(collected), std::move(completion));
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
  // Outside a batch the call wraps itself in one; the inner call then finds batch_ set and only
  // records the paths. The other three update methods do the same.
  if (!batch_) return performBatchUpdatesCompletion([&] { insertItemsAtIndexPaths(indexPaths); });
  batch_->inserts.insert(batch_->inserts.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
  if (!batch_) return performBatchUpdatesCompletion([&] { deleteItemsAtIndexPaths(indexPaths); });
  batch_->deletes.insert(batch_->deletes.end(), indexPaths.begin(), indexPaths.end());
}

void CollectionView::moveItemAtIndexPathToIndexPath(const IndexPath& from, const IndexPath& to) {
  if (!batch_) return performBatchUpdatesCompletion([&] { moveItemAtIndexPathToIndexPath(from, to); });
  batch_->moves.emplace_back(from, to);
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
  if (!batch_) return performBatchUpdatesCompletion([&] { reloadItemsAtIndexPaths(indexPaths); });
  batch_->reloads.insert(batch_->reloads.end(), indexPaths.begin(), indexPaths.end());
}

// Old items keep their order; deleted and moved-away ones leave, then
// inserted and moved-in ones take their new places in ascending order.
void CollectionView::applyUpdates(Updates updates, std::function<void(bool)> completion) {
  // This has to be a copy, because the recount below refills counts_, to which newCounts refers.
  const std::vector<int64_t> oldCounts = counts_;
  countsValid_ = false;
  reloadCountsIfNeeded();
  const std::vector<int64_t>& newCounts = counts_;
  // Gives up on animating. cells_ is still keyed by the old paths at each call of this, so the
  // reload can recycle all cells. The completion is posted to the main run loop with false, not
  // called from within the update.
  auto fail = [&](const char* why) {
    logError("CollectionView : batch update refused ({}); reloading everything", why);
    reloadData();
    if (completion) RunLoop::main().perform([completion] { completion(false); });
  };
  // A batch describes items only. Equal section counts also let the loop below use one section
  // number for both the old and the new counts.
  if (oldCounts.size() != newCounts.size()) return fail("the number of sections changed");
  auto existedBefore = [&](const IndexPath& p) {
    return p.section >= 0 && p.section < int64_t(oldCounts.size()) && p.item >= 0 &&
           p.item < oldCounts[size_t(p.section)];
  };
  // A set, so an item that is listed twice, or both deleted and moved, leaves only once.
  std::set<IndexPath> leaving;
  for (const auto& p : updates.deletes) leaving.insert(p);
  for (const auto& [from, to] : updates.moves) leaving.insert(from);
  for (const auto& p : leaving) {
    if (!existedBefore(p)) return fail("an index path before the update does not exist");
  }
  std::map<IndexPath, std::optional<IndexPath>> arriving;  // new place -> old item for moves
  for (const auto& p : updates.inserts) arriving[p] = std::nullopt;
  for (const auto& [from, to] : updates.moves) arriving[to] = from;
  // The map holds one entry for each place, so fewer entries than arrivals means that some place
  // was named twice.
  if (arriving.size() != updates.inserts.size() + updates.moves.size())
    return fail("two items arrive at one place");

  std::map<IndexPath, IndexPath> mapping;  // old -> new
  // Rebuilds each section as it will be. With five items, a delete at 1 and an insert at 3, the
  // rest is 0, 2, 3, 4 and becomes 0, 2, 3, new, 4. So old item 2 maps to 1, 3 to 2 and 4 stays at
  // 4, and the length matches a new count of five.
  for (size_t section = 0; section < newCounts.size(); ++section) {
    std::vector<std::optional<IndexPath>> items;
    for (int64_t item = 0; item < oldCounts[section]; ++item) {
      const IndexPath old{int64_t(section), item};
      if (!leaving.contains(old)) items.push_back(old);
    }
    for (const auto& [place, source] : arriving) {
      if (place.section != int64_t(section)) continue;
      // A place equal to the current length appends. Places are filled from low to high, so a
      // later insert does not shift one already made.
      if (place.item < 0 || place.item > int64_t(items.size()))
        return fail("an inserted index path is out of range");
      items.insert(items.begin() + place.item, source);
    }
    if (int64_t(items.size()) != newCounts[section]) return fail("the item counts do not add up");
    for (size_t item = 0; item < items.size(); ++item) {
      // Inserted items have no old path and get no entry. Deleted ones are no longer in the list,
      // so a path missing from the mapping means that the item is gone.
      if (items[item]) mapping[*items[item]] = {int64_t(section), int64_t(item)};
    }
  }

  std::set<IndexPath> selection;
  for (const auto& path : selected_) {
    if (auto found = mapping.find(path); found != mapping.end()) selection.insert(found->second);
  }
  selected_ = std::move(selection);
  const std::set<IndexPath> reloads(updates.reloads.begin(), updates.reloads.end());
  std::vector<std::shared_ptr<CollectionViewCell>> disappearing;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
  for (auto& [path, cell] : cells_) {
    auto found = mapping.find(path);
    // Cells of deleted or reloaded items are left out of cells_, so placeCell asks the data source
    // for new ones. They stay in the view until the animation ends.
    if (found == mapping.end() || reloads.contains(path)) {
      disappearing.push_back(cell);
    } else {
      moved[found->second] = cell;
    }
  }
  cells_ = std::move(moved);
  for (auto& [path, cell] : cells_) cell->setSelected(selected_.contains(path));
  std::set<IndexPath> appearing(updates.inserts.begin(), updates.inserts.end());
  // Reloads are listed by old path, but appearing holds new ones, so they go through the mapping;
  // a reload of a deleted item drops out here.
  for (const auto& path : reloads) {
    if (auto found = mapping.find(path); found != mapping.end()) appearing.insert(found->second);
  }
  // Even with equal counts the items may have changed places, so the layout is prepared again. By
  // now cells_ is keyed by the new paths, which animateToLayout needs to match cells to the
  // layout.
  layoutValid_ = false;
  prepareLayoutIfNeeded();
  animateToLayout(std::move(completion), disappearing, appearing);
}

void CollectionView::animateToLayout(std::function<void(bool)> completion,
                                     const std::vector<std::shared_ptr<CollectionViewCell>>& disappearing,
                                     const std::set<IndexPath>& appearing) {
  std::vector<std::pair<std::shared_ptr<CollectionViewCell>, CollectionViewLayoutAttributes>> targets;
  const Rect visible = bounds();
  for (const auto& attributes : layout_->layoutAttributesForElementsInRect(visible)) {
    if (attributes.category != CollectionElementCategory::Cell) continue;
    const bool isNew = !cells_.contains(attributes.indexPath);
    // A cell made for an inserted or reloaded item starts from the layout's initial attributes and
    // is animated to its final ones below. One that merely comes into view is put straight into
    // place.
    placeCell(attributes.indexPath, isNew && appearing.contains(attributes.indexPath)
                                        ? layout_->initialLayoutAttributesForAppearingItem(attributes)
                                        : attributes);
    targets.emplace_back(cells_[attributes.indexPath], attributes);
  }
  // Cells that were shown and are still there move from where they were.
  for (auto& [path, cell] : cells_) {
    // These are cells still in sight whose new place lies outside the visible part. They get a
    // target too, so they are seen leaving; updateVisibleElements recycles them once the animation
    // is over.
    if (!intersects(cell->frame(), visible)) continue;
    if (std::none_of(targets.begin(), targets.end(),
                     [&shown = cell](const auto& t) { return t.first == shown; })) {
      if (auto attributes = layout_->layoutAttributesForItemAtIndexPath(path))
        targets.emplace_back(cell, *attributes);
    }
  }
  auto self = std::static_pointer_cast<CollectionView>(shared_from_this());
  ViewAnimator::animateWithDuration(
      kUpdateAnimationDuration,
      [&] {
        for (auto& [cell, attributes] : targets) cell->applyLayoutAttributes(attributes);
        for (const auto& cell : disappearing) {
          CollectionViewLayoutAttributes now = CollectionViewLayoutAttributes::forCell({}, cell->frame());
          cell->applyLayoutAttributes(layout_->finalLayoutAttributesForDisappearingItem(now));
        }
      },
      [self, disappearing, completion = std::move(completion)](bool finished) {
        for (const auto& cell : disappearing) {
          cell->removeFromSuperview();
          self->cellQueues_[cell->reuseIdentifier()].push_back(cell);
        }
        self->updateVisibleElements();
        if (completion) completion(finished);
      });
}

bool CollectionView::beginInteractiveMovementForItemAtIndexPath(const IndexPath& indexPath) {
  auto source = dataSource();
  if (movement_ || !source || !source->collectionViewCanMoveItemAtIndexPath(*this, indexPath)) return false;
  const auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
  if (!attributes) return false;
  // The target starts as the item's own place and the point as its centre, so nothing shifts until
  // the finger moves.
  movement_ = Movement{indexPath, indexPath, attributes->center()};
  updateVisibleElements();
  return true;
}

void CollectionView::updateInteractiveMovementTargetPosition(Point point) {
  if (!movement_) return;
  movement_->point = point;
  IndexPath target = movement_->target;
  // A point over no cell or over another section keeps the last target, because a move stays
  // within its section.
  if (auto position = positionAtPoint(point); position && position->section == movement_->from.section) {
    target = *position;
    if (auto d = delegate()) {
      const IndexPath proposed =
          d->collectionViewTargetIndexPathForMoveFromItemAtIndexPathToProposedIndexPath(
              *this, movement_->from, target);
      // The delegate may redirect the move, but a place in another section or outside the item
      // range is ignored and the position under the finger is used.
      if (proposed.section == target.section && proposed.item >= 0 &&
          proposed.item < numberOfItemsInSection(proposed.section)) {
        target = proposed;
      }
    }
  }
  // With the same target only the moving cell has to follow the finger, so no other cell is
  // animated.
  if (target == movement_->target) {
    updateVisibleElements();
    return;
  }
  movement_->target = target;
  // The other cells make room.
  std::vector<std::pair<std::shared_ptr<CollectionViewCell>, Rect>> before;
  // updateVisibleElements puts cells at their new places at once. The old frames are kept so that
  // each cell can be set back and then animated to where it now belongs.
  for (const auto& [path, cell] : cells_) before.emplace_back(cell, cell->frame());
  updateVisibleElements();
  for (auto& [cell, frame] : before) {
    // Cells recycled by the update have left this view, and the moving cell must stay under the
    // finger, so neither is animated.
    if (cell->superview().get() != this || indexPathForCell(*cell) == movement_->from) continue;
    const Rect after = cell->frame();
    // Structured bindings are captured by name: clang before 16 cannot capture them.
    ViewAnimator::performWithoutAnimation([&moved = cell, &from = frame] { moved->setFrame(from); });
    ViewAnimator::animateWithDuration(kUpdateAnimationDuration / 2,
                                      [&moved = cell, &after] { moved->setFrame(after); });
  }
}

void CollectionView::endInteractiveMovement() {
  if (!movement_) return;
  const Movement movement = *movement_;
  if (movement.target != movement.from) {
    // The data source changes its data first, while the paths still mean the old order. A move
    // that ends where it began does not reach it.
    if (auto source = dataSource())
      source->collectionViewMoveItemAtIndexPathToIndexPath(*this, movement.from, movement.target);
    // Data now follows the positions shown.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
    // positionOfItem needs movement_, so cells and selection get their new keys before it is
    // reset. After a move from 1 to 3, the cell of item 2 is kept under 1.
    for (auto& [path, cell] : cells_) moved[positionOfItem(path)] = cell;
    std::set<IndexPath> selection;
    for (const auto& path : selected_) selection.insert(positionOfItem(path));
    cells_ = std::move(moved);
    selected_ = std::move(selection);
  }
  movement_.reset();
  countsValid_ = false;
  layoutValid_ = false;
  prepareLayoutIfNeeded();
  animateToLayout({}, {}, {});
}

void CollectionView::cancelInteractiveMovement() {
  if (!movement_) return;
  // Reset first, so that positions and items are the same again; animateToLayout uses the layout's
  // paths as keys of cells_ without translating them. The data source was not told of the move, so
  // there is nothing to undo.
  movement_.reset();
  animateToLayout({}, {}, {});
}

}  // namespace plat::ui
