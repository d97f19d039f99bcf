/*
 * Feeds a collection view from a list of session names and carries out the operations chosen on
 * its cells. A choice arrives from a cell through the delegate methods, passes a confirmation
 * where one is needed, changes the store, then the list, then the collection view, and a deletion
 * or duplication is finally reported to the browser delegate. The list must change before the
 * matching batch update, because the collection view takes its item count from it. Selection and
 * wobble are flags here, applied at once to visible cells and to the others when they are prepared
 * or displayed.
 */
#include "document/KPSessionGridView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/FileManagerUtils.h"
#include "core/oZCommon.h"
#include "document/KPSession.h"
#include "document/KPSessionActionSheet.h"
#include "document/KPSessionBrowserViewDelegate.h"
#include "document/KPSessionGridCell.h"
#include "document/KPSessionPruner.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat::ui;
using plat::Rect;

namespace {

const plat::graphics::Color kBackground{28 / 255.0, 28 / 255.0, 28 / 255.0, 1};

}  // namespace

// For a width of 375 and an expected size of 125 there are 3 columns; 375 less four spacings of 2
// leaves 367, so the side is 122 and the line spacing (375 - 366) / 2 = 4.5. An expected size of
// zero keeps the default single column.
KPSessionGridView::Metrics KPSessionGridView::metricsForWidth(double width, double expectedCellSize) {
  Metrics metrics;
  if (expectedCellSize > 0 && std::isfinite(width / expectedCellSize)) {
    // A hair of tolerance, so a third of the width still makes three columns.
    metrics.columns = std::max(1, static_cast<int>(std::floor(width / expectedCellSize + 1e-9)));
  }
  const int n = metrics.columns;
  const auto free = static_cast<int64_t>(width - kInteritemSpacing * (n + 1));
  // Integer division gives whole points, and a width too small for the spacing gives a side of 0
  // rather than a negative one.
  metrics.side = static_cast<double>(std::max<int64_t>(0, free / n));
  // A single column has no gap between items to copy, and the formula would divide by zero.
  metrics.lineSpacing = n == 1 ? 1 : (width - metrics.side * n) / (n - 1);
  return metrics;
}

// With 2 decimals, 1,500,000 bytes give "1.50 MB" and 2,500,000,000 give "2.50 GB". Exactly 1000
// MB is still written in MB, as the comparison is strict.
std::string KPSessionGridView::sizeText(uint64_t bytes, int decimals) {
  float megabytes = static_cast<float>(bytes) / 1000.0f / 1000.0f;
  const char* unit = "MB";
  if (megabytes > 1000.0f) {
    megabytes /= 1000.0f;
    unit = "GB";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, static_cast<double>(megabytes), unit);
  return text;
}

std::vector<std::string> KPSessionGridView::shownSessions(const KPSession& store) {
  std::vector<std::string> shown;
  for (int32_t i = 0; i < store.numberOfSessions(); ++i) {
    const auto name = store.getSessionAtIndex(i);
    // An index for which the store returns no name is skipped, so the result can be shorter than
    // the store's count for that reason as well as for unmarked sessions.
    if (name && store.isSessionMarked(*name)) shown.push_back(*name);
  }
  return shown;
}

KPSessionGridView::KPSessionGridView(Rect frame, KPSession& store, std::vector<std::string> sessions)
    : View(frame), mSessions(store), sessions_(std::move(sessions)) {
  // On a phone the expected size is fixed here at a third of the first width and is not recomputed
  // at layout. A grid made 375 wide keeps 125, so at a width of 812 it shows 6 columns.
  expectedCellSize_ = oZCommon::isInterfaceiPhone() ? frame.size.width / 3 : kTabletCellSize;
  layout_ = std::make_shared<CollectionViewFlowLayout>();
  collectionView_ = View::make<CollectionView>(bounds(), layout_);
  collectionView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  collectionView_->setBackgroundColor(kBackground);
  collectionView_->setAllowsMultipleSelection(true);
  // Lets the last row scroll up clear of the bottom 105 points.
  collectionView_->setContentInset({0, 0, kBottomInset, 0});
  collectionView_->registerCellFactoryForReuseIdentifier(
      [] {
        return View::make<KPSessionGridCell>(Rect{0, 0, kTabletCellSize, kTabletCellSize});
      },
      kCellIdentifier);
  applyLayout();
}

KPSessionGridView::~KPSessionGridView() = default;

// These steps cannot be in the constructor: shared_from_this needs a shared pointer that already
// owns the view.
void KPSessionGridView::didMake() {
  View::didMake();
  addSubview(collectionView_);
  const auto self = std::static_pointer_cast<KPSessionGridView>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
}

void KPSessionGridView::layoutSubviews() {
  if (!oZCommon::isInterfaceiPhone()) {
    // The tablet size applies from a width of 184 up. Below that the width less 4 takes over, so
    // 150 gives 146 and a single column.
    expectedCellSize_ = std::min(bounds().size.width - 4, kTabletCellSize);
  }
  applyLayout();
}

// Runs from the constructor and at each layout pass. The first call goes through because no
// metrics have been applied yet; later ones do so only when the metrics differ.
void KPSessionGridView::applyLayout() {
  const Metrics metrics = metricsForWidth(bounds().size.width, expectedCellSize_);
  // Setting the layout again remakes every cell, which would restart their
  // thumbnail loads at each layout pass.
  if (appliedMetrics_ && *appliedMetrics_ == metrics) return;
  appliedMetrics_ = metrics;
  layout_->setMinimumInteritemSpacing(kInteritemSpacing);
  layout_->setItemSize({metrics.side, metrics.side});
  layout_->setMinimumLineSpacing(metrics.lineSpacing);
  layout_->invalidateLayout();
  collectionView_->setCollectionViewLayout(layout_);
}

// Turns the order round: of three sessions, item 0 is index 2 and item 2 is index 0. An item past
// the end, or any item of an empty list, wraps to a huge index and makes at() throw. The reference
// is valid only until the list changes.
const std::string& KPSessionGridView::sessionForItem(int64_t item) const {
  return sessions_.at(sessions_.size() - 1 - static_cast<size_t>(item));
}

// The inverse of sessionForItem: index 2 of three gives 3 - 2 - 1 = item 0. The answer holds for
// the present list only, so look it up again after a change.
std::optional<int64_t> KPSessionGridView::itemForSession(const std::string& session) const {
  const auto found = std::find(sessions_.begin(), sessions_.end(), session);
  if (found == sessions_.end()) return std::nullopt;
  return static_cast<int64_t>(sessions_.end() - found) - 1;
}

std::shared_ptr<KPSessionGridCell> KPSessionGridView::cellForSession(const std::string& session) {
  const auto item = itemForSession(session);
  if (!item) return nullptr;
  return std::dynamic_pointer_cast<KPSessionGridCell>(collectionView_->cellForItemAtIndexPath({0, *item}));
}

bool KPSessionGridView::isCurrentSession(const std::string& session) const {
  return mSessions.getCurrentSession() == session;
}

void KPSessionGridView::reloadData() {
  collectionView_->reloadData();
}

// The flag on the cell class is shared by every grid, while selectionMode_ belongs to this one.
// Only visible cells are updated here; others get their button's state when prepared or displayed.
// Leaving the mode also clears the selection, whereas entering it does not.
void KPSessionGridView::setSelectionMode(bool on) {
  selectionMode_ = on;
  KPSessionGridCell::enableSelection(on);
  for (const auto& cell : collectionView_->visibleCells()) {
    if (auto sessionCell = std::dynamic_pointer_cast<KPSessionGridCell>(cell)) {
      sessionCell->moreButton()->setHidden(on);
    }
  }
  if (on) return;
  for (const auto& indexPath : collectionView_->indexPathsForSelectedItems()) {
    collectionView_->deselectItemAtIndexPathAnimated(indexPath, true);
  }
}

// Reads the names through the present list, so call it before setSessions: afterwards the same
// item positions may stand for other sessions.
std::vector<std::string> KPSessionGridView::selectedSessions() const {
  std::vector<std::string> names;
  for (const auto& indexPath : collectionView_->indexPathsForSelectedItems()) {
    names.push_back(sessionForItem(indexPath.item));
  }
  return names;
}

// Touches neither the store nor the list, and reports nothing to the delegate. The paths are taken
// before the batch starts, as deleting the items changes the selection.
void KPSessionGridView::deleteSelected() {
  const auto selected = collectionView_->indexPathsForSelectedItems();
  collectionView_->performBatchUpdatesCompletion([&] { collectionView_->deleteItemsAtIndexPaths(selected); });
}

void KPSessionGridView::showWobbleAnimation(bool on) {
  for (const auto& cell : collectionView_->visibleCells()) {
    if (auto sessionCell = std::dynamic_pointer_cast<KPSessionGridCell>(cell)) {
      on ? sessionCell->startWobble() : sessionCell->stopWobble();
    }
  }
  // Remembered for cells that scroll into view later, which start or stop wobbling as they are
  // displayed.
  wobbleAnimationON_ = on;
}

int64_t KPSessionGridView::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(sessions_.size());
}

std::shared_ptr<CollectionViewCell> KPSessionGridView::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  // A reused cell still carries the name, picture and state of its last session, so each of them
  // is set anew below.
  auto cell = std::static_pointer_cast<KPSessionGridCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, indexPath));
  cell->setDelegate(std::static_pointer_cast<KPSessionGridView>(shared_from_this()));
  const std::string& session = sessionForItem(indexPath.item);
  fillCell(cell, session);
  cell->setSession(session);
  cell->setEnabled(true);
  cell->setSelected(false);
  cell->moreButton()->setHidden(selectionMode_);
  return cell;
}

void KPSessionGridView::fillCell(const std::shared_ptr<KPSessionGridCell>& cell, const std::string& session) {
  // Raising the tag makes every earlier load for this cell stale, even when no new one follows. If
  // a load began with tag 4 and the cell is filled again, the tag is 5 and the first result is
  // dropped.
  const int64_t token = cell->tag() + 1;
  cell->setTag(token);
  // Emptied before the folder is looked up, so that a session without a folder shows a blank cell
  // and not the previous picture and size.
  cell->imageView()->setImage({});
  cell->label()->setText("");
  const auto folder = mSessions.folderForSession(session);
  if (!folder) return;
  std::weak_ptr<KPSessionGridCell> weakCell = cell;
  // The store was asked for the folder above, on the main thread. The block takes a copy of the
  // path and a weak cell but not the grid, so a waiting load keeps neither view alive.
  mBackgroundQueue.async([weakCell, token, folder = *folder] {
    auto snapshot = KPSession::snapshotInFolder(folder);
    std::error_code error;
    const std::string size = sizeText(sizeForFolderAtPath(folder, error), 2);
    // Back to the main thread, where tags are changed and views may be touched; the tag check and
    // the update therefore cannot be split by another fill.
    plat::DispatchQueue::main().async([weakCell, token, snapshot = std::move(snapshot), size] {
      const auto shown = weakCell.lock();
      if (!shown || shown->tag() != token) return;  // reused for another session meanwhile
      // Without a snapshot the picture stays empty, but the size is still shown.
      shown->imageView()->setImage(snapshot.value_or(plat::graphics::Image{}));
      shown->label()->setText(size);
    });
  });
}

// If the tapped item were left selected, it would turn up in selectedSessions once selection mode
// starts, because entering the mode does not clear the selection.
void KPSessionGridView::collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                                               const IndexPath& indexPath) {
  if (selectionMode_) return;  // the selection itself is what the tap does
  // Outside selection mode a tap opens, it does not select.
  collectionView.deselectItemAtIndexPathAnimated(indexPath, false);
  const auto cell = collectionView.cellForItemAtIndexPath(indexPath);
  if (auto delegate = delegate_.lock())
    delegate->sessionSelectedFromView(sessionForItem(indexPath.item), cell);
}

void KPSessionGridView::collectionViewWillDisplayCellForItemAtIndexPath(CollectionView&,
                                                                        CollectionViewCell& cell,
                                                                        const IndexPath&) {
  auto* sessionCell = dynamic_cast<KPSessionGridCell*>(&cell);
  if (!sessionCell) return;
  // A cell may have been prepared before the mode changed and be displayed only now, when the
  // loops over visible cells have missed it. Stopping matters as much as starting, since a reused
  // cell may still be wobbling.
  if (wobbleAnimationON_) {
    sessionCell->startWobble();
  } else {
    sessionCell->stopWobble();
  }
  sessionCell->moreButton()->setHidden(selectionMode_);
}

std::shared_ptr<ContextMenuConfiguration>
KPSessionGridView::collectionViewContextMenuConfigurationForItemAtIndexPathPoint(
    CollectionView& collectionView, const IndexPath& indexPath, plat::Point) {
  auto cell = std::dynamic_pointer_cast<KPSessionGridCell>(collectionView.cellForItemAtIndexPath(indexPath));
  if (!cell) return nullptr;
  return cell->contextMenuConfiguration(isCurrentSession(cell->session()));
}

// The handlers hold the grid and the cell strongly, so both exist for as long as the sheet keeps
// its choices. Whether the session is current is decided once, on opening, and settles both the
// offer to prune and the way a deletion goes.
void KPSessionGridView::showCellAction(KPSessionGridCell& cell) {
  const auto self = std::static_pointer_cast<KPSessionGridView>(shared_from_this());
  const auto target = std::static_pointer_cast<KPSessionGridCell>(cell.shared_from_this());
  const bool current = isCurrentSession(cell.session());
  std::vector<KPSessionActionSheet::Choice> choices{
      {"Cancel", AlertActionStyle::Cancel, {}},
      {"Duplicate Session", AlertActionStyle::Default, [self, target] { self->createDuplicate(*target); }}};
  if (!current) {
    choices.push_back(
        {"Prune Session", AlertActionStyle::Default, [self, target] { self->confirmPruneSession(*target); }});
  }
  choices.push_back({"Delete Session", AlertActionStyle::Destructive, [self, target, current] {
                       current ? self->conformCurrentSessionDelete(*target) : self->deleteSessions(*target);
                     }});
  KPSessionActionSheet::present("Session", "Select the operation you want to perform with this session.",
                                choices, cell.moreButton());
}

// Only the current session brings up a question; any other is deleted at once.
void KPSessionGridView::confirmDeleteCell(KPSessionGridCell& cell) {
  if (isCurrentSession(cell.session())) {
    conformCurrentSessionDelete(cell);
  } else {
    deleteSessions(cell);
  }
}

void KPSessionGridView::conformCurrentSessionDelete(KPSessionGridCell& cell) {
  const auto self = std::static_pointer_cast<KPSessionGridView>(shared_from_this());
  const auto target = std::static_pointer_cast<KPSessionGridCell>(cell.shared_from_this());
  KPSessionActionSheet::confirm(
      "Delete session", "Are you sure you want to delete the \"Current Session\"?", "Yes, I mean it!",
      [self, target] { self->deleteSessions(*target); }, cell.moreButton());
}

// Deletes without asking. The position and the current state are read first, because removing the
// session from the store and the list would change both answers. With sessions a, b, c, deleting b
// finds item 1, and the list is already a, c when the batch runs.
void KPSessionGridView::deleteSessions(KPSessionGridCell& cell) {
  const std::string session = cell.session();
  const auto item = itemForSession(session);
  if (!item) return;  // already gone (a second confirmation of the same cell)
  const bool wasCurrent = isCurrentSession(session);
  mSessions.deleteSessions({session});
  // The store must not go on naming a deleted session as its current one.
  if (wasCurrent) mSessions.unsetSession();
  std::erase(sessions_, session);
  // The completion may run after the grid has gone, so it captures the delegate weakly and not the
  // grid. It makes exactly one of the two reports.
  std::weak_ptr<KPSessionBrowserViewDelegate> weakDelegate = delegate_;
  collectionView_->performBatchUpdatesCompletion(
      [&] {
        collectionView_->deleteItemsAtIndexPaths({{0, *item}});
      },
      [weakDelegate, wasCurrent](bool) {
        const auto delegate = weakDelegate.lock();
        if (!delegate) return;
        wasCurrent ? delegate->currentSessionDeleted() : delegate->someSessionsDeleted();
      });
}

// Both the sheet and the context menu lead here, since pruneSession itself asks nothing.
void KPSessionGridView::confirmPruneSession(KPSessionGridCell& cell) {
  const auto self = std::static_pointer_cast<KPSessionGridView>(shared_from_this());
  const auto target = std::static_pointer_cast<KPSessionGridCell>(cell.shared_from_this());
  KPSessionActionSheet::confirm(
      "Prune session",
      "This will erase all the undo/redo steps to reduce the size of the session. Are you sure you want to "
      "prune "
      "the session?",
      "Yes, Prune it!", [self, target] { self->pruneSession(*target); }, cell.moreButton());
}

void KPSessionGridView::pruneSession(KPSessionGridCell& cell) {
  const std::string session = cell.session();
  KPSessionPruner::pruneSessionOfStore(session, mSessions);
  // The list keeps its order, so reloading the one item is enough: its cell is filled again and
  // reads the size after pruning.
  if (const auto item = itemForSession(session)) collectionView_->reloadItemsAtIndexPaths({{0, *item}});
}

void KPSessionGridView::createDuplicate(KPSessionGridCell& cell) {
  const auto duplicate = mSessions.createDuplicate(cell.session());
  if (!duplicate) return;
  // The list is rebuilt from the store, so the copy lands wherever the store put it. Its item is
  // then looked up in the new list, as an insertion path counts positions after the update: if a,
  // b becomes a, b, c, the new item is 0.
  sessions_ = shownSessions(mSessions);
  const auto item = itemForSession(*duplicate);
  if (!item) return;
  std::weak_ptr<KPSessionBrowserViewDelegate> weakDelegate = delegate_;
  collectionView_->performBatchUpdatesCompletion(
      [&] {
        collectionView_->insertItemsAtIndexPaths({{0, *item}});
      },
      [weakDelegate](bool) {
        // An insertion is reported through the same callback as the deletion of a session that is
        // not current.
        if (auto delegate = weakDelegate.lock()) delegate->someSessionsDeleted();
      });
}
