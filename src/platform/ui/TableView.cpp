/*
 * Presents a collection view as a table of rows, with section headers and a sideways swipe that
 * uncovers a delete button. Adapter stands between the two: the collection view asks it for cells,
 * headers and selection, and it passes the questions to the table's own data source and delegate,
 * fetched anew at each call. SwipeGate decides whether a drag belongs to scrolling or to a row.
 * handleSwipe then moves the cell held in swipedCell_, which is the only row open at a time. Row
 * and header heights come from the delegate first, then from the table's own settings.
 */
#include "platform/ui/TableView.h"

#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TableViewLayout.h"

namespace plat::ui {

namespace {

// The constructor registers the header factory under this name and Adapter dequeues with it, so
// both must use the same one.
constexpr const char* kHeaderIdentifier = "TableViewHeader";

}  // namespace

// Speaks the collection view's protocols for the table's data source and delegate.
class TableView::Adapter : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  explicit Adapter(TableView& table) : table_(table) {}

  int64_t numberOfSectionsInCollectionView(CollectionView&) override {
    auto source = table_.dataSource();
    // Without a data source the table reports no sections and is simply empty.
    return source ? source->numberOfSectionsInTableView(table_) : 0;
  }
  int64_t collectionViewNumberOfItemsInSection(CollectionView&, int64_t section) override {
    auto source = table_.dataSource();
    return source ? source->tableViewNumberOfRowsInSection(table_, section) : 0;
  }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&,
                                                                           const IndexPath& path) override {
    auto source = table_.dataSource();
    std::shared_ptr<TableViewCell> cell =
        source ? source->tableViewCellForRowAtIndexPath(table_, path) : nullptr;
    if (!cell) return nullptr;
    // Set each time a cell is supplied, because a reused cell may carry an older setting.
    // setSeparatorStyle depends on this when it reloads.
    cell->setShowsSeparator(table_.separatorStyle() == TableViewCellSeparatorStyle::SingleLine);
    return cell;
  }
  std::shared_ptr<CollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
      CollectionView&, const std::string& kind, const IndexPath& path) override {
    auto header = table_.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
        kind, kHeaderIdentifier, path);
    std::shared_ptr<Label> label;
    // An empty header is new and gets its colours and label once. A reused one already has the
    // label as its first subview, which the cast below relies on.
    if (header->subviews().empty()) {
      header->setBackgroundColor(graphics::Color{0.94, 0.94, 0.96, 1});
      label = View::make<Label>();
      label->setFont(graphics::Font::systemFont(13));
      label->setTextColor({0.43, 0.43, 0.45, 1});
      label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
      header->addSubview(label);
    } else {
      label = std::static_pointer_cast<Label>(header->subviews().front());
    }
    auto source = table_.dataSource();
    // Text and frame are set on every use, since a reused header may come from another section
    // with a different title or height.
    label->setText(source ? source->tableViewTitleForHeaderInSection(table_, path.section) : "");
    label->setFrame({TableViewCell::kSeparatorInset, 0,
                     table_.bounds().width() - TableViewCell::kSeparatorInset,
                     table_.heightForHeaderInSection(path.section)});
    // Comes last, so the delegate can override the text and colours set above.
    if (auto d = table_.delegate())
      d->tableViewWillDisplayHeaderViewForSection(table_, *header, path.section);
    return header;
  }
  bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    // A tap while a row is swiped open only closes it.
    if (table_.swipedRow()) {
      table_.closeSwipedRow();
      return false;
    }
    auto d = table_.delegate();
    // With no delegate, every row may be selected.
    return !d || d->tableViewShouldSelectRowAtIndexPath(table_, path);
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    if (auto d = table_.delegate()) d->tableViewDidSelectRowAtIndexPath(table_, path);
  }
  void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    if (auto d = table_.delegate()) d->tableViewDidDeselectRowAtIndexPath(table_, path);
  }

 private:
  // A plain reference, because the table holds the adapter; an owning pointer back would form a
  // cycle.
  TableView& table_;
};

// Horizontal drags swipe rows; the others scroll.
class TableView::SwipeGate : public GestureRecognizerDelegate {
 public:
  explicit SwipeGate(TableView& table) : table_(table) {}
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
    // Valid because ensureSwipe installs this gate on pan recognisers only.
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    const Point t = pan.translationInView(&table_);
    // Equal travel on both axes counts as vertical, so a diagonal drag scrolls.
    const bool horizontal = std::abs(t.x) > std::abs(t.y);
    // The scrolling pan refuses a horizontal drag unless the content is wider than the table,
    // which leaves the drag free for the row swipe.
    if (&recognizer != table_.swipe_.get())
      return !horizontal || table_.contentSize().width > table_.bounds().width();
    if (!horizontal) return false;
    // Subtracting the translation finds where the finger went down: at (180, 52) after moving
    // (-20, 2), the start is (200, 50). The row first touched is the one tested, even if the
    // finger has since crossed into another.
    const Point start{pan.locationInView(&table_).x - t.x, pan.locationInView(&table_).y - t.y};
    auto path = table_.indexPathForRowAtPoint(start);
    auto source = table_.dataSource();
    return path && source && source->tableViewCanEditRowAtIndexPath(table_, *path);
  }

 private:
  TableView& table_;
};

TableView::TableView(Rect frame, TableViewStyle style)
    : CollectionView(frame, std::make_shared<TableViewLayout>()), style_(style) {
  adapter_ = std::make_shared<Adapter>(*this);
  // The qualified calls reach the collection view's own setters; the table's setters of the same
  // names take the row-level protocols instead.
  CollectionView::setDataSource(adapter_);
  CollectionView::setDelegate(adapter_);
  registerSupplementaryFactoryOfKindForReuseIdentifier([] { return View::make<CollectionReusableView>(); },
                                                       kCollectionElementKindSectionHeader,
                                                       kHeaderIdentifier);
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Grouped ? graphics::Color{0.94, 0.94, 0.96, 1}
                                                      : graphics::Color::white());
}

TableView::~TableView() = default;

void TableView::setRowHeight(double height) {
  // Heights that are negative, infinite or NaN are ignored and the previous one stays; 0 is
  // accepted.
  if (!std::isfinite(height) || height < 0) return;
  rowHeight_ = height;
  layoutDidInvalidate();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  reloadData();
}

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
  tableDataSource_ = dataSource;
  reloadData();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
  tableDelegate_ = delegate;
  // Scrolling calls go to the table's delegate itself.
  ScrollView::setDelegate(delegate);
  // Row and header heights may come from the delegate, so a new one makes the current layout out
  // of date.
  layoutDidInvalidate();
}

void TableView::registerCellFactoryForReuseIdentifier(TableCellFactory factory,
                                                      const std::string& identifier) {
  CollectionView::registerCellFactoryForReuseIdentifier(std::move(factory), identifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifierForIndexPath(
    const std::string& identifier, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<TableViewCell>(
      dequeueReusableCellWithReuseIdentifierForIndexPath(identifier, indexPath));
  // A missing cell, or one that is not a TableViewCell, is replaced by a plain one, so a data
  // source always has a cell to fill.
  return cell ? cell : View::make<TableViewCell>();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
  return std::dynamic_pointer_cast<TableViewCell>(cellForItemAtIndexPath(indexPath));
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  const auto selected = indexPathsForSelectedItems();
  if (selected.empty()) return std::nullopt;
  // When several rows are selected, this gives the first one the collection view lists.
  return selected.front();
}

double TableView::heightForRowAtIndexPath(const IndexPath& indexPath) {
  auto d = delegate();
  const auto asked = d ? d->tableViewHeightForRowAtIndexPath(*this, indexPath) : std::nullopt;
  // A delegate may decline by returning no value, which selects rowHeight_. A negative answer
  // becomes 0.
  return std::max(0.0, asked.value_or(rowHeight_));
}

double TableView::heightForHeaderInSection(int64_t section) {
  auto d = delegate();
  // An explicit 0 from the delegate counts as an answer, so it can hide the header even in the
  // grouped style.
  if (auto asked = d ? d->tableViewHeightForHeaderInSection(*this, section) : std::nullopt) {
    return std::max(0.0, *asked);
  }
  auto source = dataSource();
  const bool titled = source && !source->tableViewTitleForHeaderInSection(*this, section).empty();
  // Grouped sections keep the same header height with or without a title, as spacing between
  // groups; plain sections without a title get none.
  if (style_ == TableViewStyle::Grouped) return kGroupedHeaderHeight;
  return titled ? kPlainHeaderHeight : 0;
}

void TableView::didMoveToSuperview() {
  CollectionView::didMoveToSuperview();
  ensureSwipe();
}

void TableView::ensureSwipe() {
  // No shared pointer owns the table while its constructor runs, so the recogniser is set up here,
  // when the table moves to a superview. The check on swipe_ keeps later moves from adding a
  // second one.
  if (swipe_ || weak_from_this().expired()) return;
  swipeGate_ = std::make_shared<SwipeGate>(*this);
  // Both recognisers share one gate, which tells them apart by comparing with swipe_.
  panGestureRecognizer()->setDelegate(swipeGate_);
  swipe_ = GestureRecognizer::make<PanGestureRecognizer>(
      [this](GestureRecognizer& r) { handleSwipe(static_cast<PanGestureRecognizer&>(r)); });
  swipe_->setDelegate(swipeGate_);
  addGestureRecognizer(swipe_);
}

std::optional<IndexPath> TableView::swipedRow() const {
  // A cell may still be held after its offset has returned to 0; it then counts as closed, and a
  // tap selects as usual.
  if (!swipedCell_ || swipedCell_->swipeOffset() <= 0) return std::nullopt;
  return indexPathForCell(*swipedCell_);
}

void TableView::closeSwipedRow() {
  if (swipedCell_) swipedCell_->setSwipeOffset(0);
  swipedCell_.reset();
}

void TableView::handleSwipe(PanGestureRecognizer& swipe) {
  const Point t = swipe.translationInView(this);
  switch (swipe.state()) {
    case GestureState::Began: {
      const Point start{swipe.locationInView(this).x - t.x, swipe.locationInView(this).y - t.y};
      auto path = indexPathForRowAtPoint(start);
      auto cell = path ? cellForRowAtIndexPath(*path) : nullptr;
      // Starting on a different row closes the one left open; starting on the same row keeps it
      // open and carries on.
      if (swipedCell_ && swipedCell_ != cell) closeSwipedRow();
      swipedCell_ = cell;
      if (!cell) return;
      // Dragging an open row continues from its present offset instead of jumping back to closed.
      swipeStart_ = cell->swipeOffset();
      auto button = cell->deleteButton();
      // The cell's button stores the action, so a strong reference to the cell here would form a
      // cycle.
      std::weak_ptr<TableViewCell> weakCell = cell;
      // Each swipe adds the action again, so the earlier one must go first; otherwise one tap
      // after three swipes would ask for three deletions.
      button->removeTargetForControlEvents(this, ControlEventAllEvents);
      button->addTargetActionForControlEvents(
          this,
          [this, weakCell](Control&) {
            auto swiped = weakCell.lock();
            auto source = dataSource();
            // The row is looked up when the button is tapped, not when the swipe began, because
            // rows may have been inserted or removed in between. It is read before closing and
            // committing, while the cell still stands for that row.
            const auto row = swiped ? indexPathForCell(*swiped) : std::nullopt;
            closeSwipedRow();
            if (row && source)
              source->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete,
                                                                   *row);
          },
          ControlEventTouchUpInside);
      // Applies the distance already travelled when the pan was recognised, so the cell catches up
      // with the finger at once.
      [[fallthrough]];
    }
    case GestureState::Changed:
      // Leftward travel is negative and so increases the offset: from a closed row, a translation
      // of -30 asks for 30.
      if (swipedCell_) swipedCell_->setSwipeOffset(swipeStart_ - t.x);
      break;
    case GestureState::Ended:
    case GestureState::Cancelled:
      if (!swipedCell_) break;
      // Past half the button's width the row settles fully open; at half or less it closes. A
      // cancelled swipe is settled the same way, so no row is left partly open.
      if (swipedCell_->swipeOffset() > TableViewCell::kDeleteWidth / 2) {
        swipedCell_->setSwipeOffset(TableViewCell::kDeleteWidth);
      } else {
        closeSwipedRow();
      }
      break;
    default:
      break;
  }
}

}  // namespace plat::ui
