/*
 * Drives a collection view inside a headless window and checks what the user would see: cell
 * frames, labels, selection, reuse and item order. A fixture wires one string list in as both data
 * source and delegate, so an edit to that list followed by a reload or a batch update is what
 * changes the cells. Touches are simulated and time moves when a test advances the driver, which
 * is why animated updates and long presses are followed by such an advance. Expected numbers
 * follow from the fixture's item size, spacing and insets, or from a small two-column layout
 * defined near the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/LongPressGestureRecognizer.h"

using namespace plat;
using namespace plat::ui;

namespace {

constexpr const char* kCell = "cell";

// Items are strings in one section; cells carry their item in their tag.
class ListSource : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  std::vector<std::string> items;
  // Selections and deselections share one list, so a test can check their order relative to each
  // other and not just their number.
  std::vector<std::string> log;
  int64_t collectionViewNumberOfItemsInSection(CollectionView&, int64_t) override {
    return int64_t(items.size());
  }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView& view,
                                                                           const IndexPath& path) override {
    // The identifier must have been registered with the view first, which the fixture's SetUp
    // does.
    auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(kCell, path);
    // Set on every request, because a reused cell still carries the label of the item it showed
    // before.
    cell->setAccessibilityLabel(items[size_t(path.item)]);
    return cell;
  }
  bool collectionViewCanMoveItemAtIndexPath(CollectionView&, const IndexPath&) override { return true; }
  void collectionViewMoveItemAtIndexPathToIndexPath(CollectionView&, const IndexPath& from,
                                                    const IndexPath& to) override {
    // Copied before the erase, which shifts the later strings down and would leave a reference
    // naming another item.
    const std::string moved = items[size_t(from.item)];
    items.erase(items.begin() + from.item);
    // The target index counts in the list after the removal. Moving 0 to 3 in a b c d e first
    // gives b c d e, then b c d a e.
    items.insert(items.begin() + to.item, moved);
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    log.push_back("select " + items[size_t(path.item)]);
  }
  void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
    log.push_back("deselect " + items[size_t(path.item)]);
  }
};

// Gives "a", "b", "c" and so on; a count above 26 would run past "z".
std::vector<std::string> letters(int count) {
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(std::string(1, char('a' + i)));
  return result;
}

class CollectionViewTest : public ::testing::Test {
 protected:
  // Declared first, so it is destroyed after the views below. The collection sits at the window's
  // origin, so until it scrolls a window point is also a content point.
  HeadlessDriver driver{{.size = {400, 400}}};
  // Must stay above the collection, whose initializer passes it on; members are initialized in
  // declaration order.
  std::shared_ptr<CollectionViewFlowLayout> flow = std::make_shared<CollectionViewFlowLayout>();
  std::shared_ptr<CollectionView> collection = View::make<CollectionView>(Rect{0, 0, 320, 400}, flow);
  std::shared_ptr<ListSource> source = std::make_shared<ListSource>();

  void SetUp() override {
    driver.window().addSubview(collection);
    collection->registerCellFactoryForReuseIdentifier([] { return View::make<CollectionViewCell>(); }, kCell);
    flow->setItemSize({100, 100});
    flow->setMinimumInteritemSpacing(10);
    flow->setMinimumLineSpacing(10);
    flow->setSectionInset({10, 10, 10, 10});
    source->items = letters(10);
    collection->setDataSource(source);
    collection->setDelegate(source);
  }

  // Labels of the visible cells from left to right, top to bottom.
  std::vector<std::string> shownOrder() {
    // Sorted by position so that the result doesn't depend on the order in which the view returns
    // its cells. Cells of one line share the same y, so x decides between them.
    auto cells = collection->visibleCells();
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
      return std::pair(a->frame().y(), a->frame().x()) < std::pair(b->frame().y(), b->frame().x());
    });
    std::vector<std::string> labels;
    for (const auto& cell : cells) labels.push_back(cell->accessibilityLabel());
    return labels;
  }
};

TEST_F(CollectionViewTest, FlowLayoutGeometryForATableOfSizes) {
  struct Case {
    ScrollDirection direction;
    Size bounds;
    int items;
    Size header;
    // The item whose frame is checked; its expected frame is in content coordinates, so it
    // includes the inset and any header.
    IndexPath probe;
    Rect expected;
    Size contentSize;
  };
  // 300 points across: two 100-point items per line with 100 between them
  // (spread to fill), a last line with the minimum spacing.
  const Case cases[] = {
      {ScrollDirection::Vertical, {320, 400}, 5, {}, {0, 1}, {210, 10, 100, 100}, {320, 340}},
      {ScrollDirection::Vertical, {320, 400}, 5, {}, {0, 4}, {10, 230, 100, 100}, {320, 340}},
      {ScrollDirection::Vertical, {430, 400}, 5, {0, 40}, {0, 4}, {120, 160, 100, 100}, {430, 270}},
      // 220 points down: two per column, 20 between them.
      {ScrollDirection::Horizontal, {320, 240}, 5, {}, {0, 1}, {10, 130, 100, 100}, {340, 240}},
      {ScrollDirection::Horizontal, {320, 240}, 5, {30, 0}, {0, 2}, {150, 10, 100, 100}, {370, 240}},
  };
  // The cases share one layout and one view, so each sets direction, header, bounds and items
  // anew. In the third case 410 points hold three items per line; item 4 is second on the last
  // line, at x 10 + 100 + 10 = 120 and y 40 + 10 + 110 = 160.
  for (const Case& c : cases) {
    flow->setScrollDirection(c.direction);
    flow->setHeaderReferenceSize(c.header);
    collection->setFrame({{0, 0}, c.bounds});
    source->items = letters(c.items);
    collection->reloadData();
    collection->layoutIfNeeded();
    auto attributes = collection->layoutAttributesForItemAtIndexPath(c.probe);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->frame, c.expected) << c.bounds.width << " item " << c.probe.item;
    EXPECT_EQ(collection->contentSize(), c.contentSize) << c.bounds.width;
  }
}

TEST_F(CollectionViewTest, VisibleCellsAreReusedWhenScrolling) {
  source->items = letters(26);
  collection->reloadData();
  EXPECT_EQ(shownOrder(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  const auto cellOfA = collection->cellForItemAtIndexPath({0, 0});
  // Lines start every 110 points from 10. The sixth ends exactly at 660 and so doesn't show; the
  // seventh starts at 670 with item 12, "m". No layout pass is requested here, so the queries that
  // follow must already reflect the new offset.
  collection->setContentOffset({0, 660});
  EXPECT_FALSE(collection->cellForItemAtIndexPath({0, 0}));
  EXPECT_EQ(shownOrder().front(), "m");
  // The cell of "a" came back for a newly shown item.
  bool reused = false;
  // Compares the cells themselves, since the label of a reused cell has changed with its item.
  for (const auto& cell : collection->visibleCells()) reused = reused || cell == cellOfA;
  EXPECT_TRUE(reused);
  EXPECT_EQ(collection->indexPathForItemAtPoint({215, 700}), (IndexPath{0, 13}));
}

TEST_F(CollectionViewTest, TapSelectsOneOrManyWithDelegateCalls) {
  collection->layoutIfNeeded();
  driver.tap({60, 60});
  // Single selection is in force here, so choosing "b" drops "a", and the log has the deselection
  // before the new selection.
  driver.tap({260, 60});
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
  EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 1})->isSelected());
  EXPECT_FALSE(collection->cellForItemAtIndexPath({0, 0})->isSelected());
  collection->setAllowsMultipleSelection(true);
  driver.tap({60, 60});
  // With multiple selection a tap on a selected item toggles it off, which leaves only "a".
  driver.tap({260, 60});
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 0}}));
  EXPECT_EQ(source->log,
            (std::vector<std::string>{"select a", "deselect a", "select b", "select a", "deselect b"}));
}

TEST_F(CollectionViewTest, AButtonOnACellTakesItsTapWithoutSelectingTheItem) {
  collection->layoutIfNeeded();
  const auto cell = collection->cellForItemAtIndexPath({0, 0});
  auto button = View::make<Button>(ButtonType::Custom, Rect{60, 0, 40, 40});
  int pressed = 0;
  button->addTargetActionForControlEvents(
      this, [&](Control&) { ++pressed; }, ControlEventTouchUpInside);
  cell->contentView()->addSubview(button);
  // The button covers 70 to 110 across and 10 to 50 down in the window, inside the first cell.
  driver.tapView(*button);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
  driver.tap({30, 80});  // elsewhere on the cell
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 0}}));
}

TEST_F(CollectionViewTest, BatchUpdatesKeepSelectionAndCompleteOnce) {
  collection->layoutIfNeeded();
  collection->selectItemAtIndexPathAnimatedScrollPosition(IndexPath{0, 5}, false, ScrollPositionNone);  // "f"
  collection->selectItemAtIndexPathAnimatedScrollPosition(IndexPath{0, 0}, false,
                                                          ScrollPositionNone);  // replaces
  collection->setAllowsMultipleSelection(true);
  collection->selectItemAtIndexPathAnimatedScrollPosition(IndexPath{0, 5}, false, ScrollPositionNone);
  int completions = 0;
  bool finishedFlag = false;
  collection->performBatchUpdatesCompletion(
      [&] {
        // Old: a b c d e f g h i j. Delete "a" and "c", move "h" to the front, insert "X" after it.
        source->items = {"h", "X", "b", "d", "e", "f", "g", "i", "j"};
        // Deletions and the source of a move use positions from before the update; insertions and
        // the target of a move use positions from after it. The list is replaced in the same block
        // so the counts agree: 10 - 2 + 1 = 9.
        collection->deleteItemsAtIndexPaths({{0, 0}, {0, 2}});
        collection->moveItemAtIndexPathToIndexPath({0, 7}, {0, 0});
        collection->insertItemsAtIndexPaths({{0, 1}});
      },
      [&](bool finished) {
        ++completions;
        finishedFlag = finished;
      });
  driver.advance(1);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(finishedFlag);
  // "a" went with its deletion; "f" is now item 5.
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 5}}));
  EXPECT_EQ(shownOrder(), (std::vector<std::string>{"h", "X", "b", "d", "e", "f", "g", "i"}));
  EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 5})->isSelected());
  // The inserted "X" must have finished appearing by now and be fully opaque.
  EXPECT_EQ(collection->cellForItemAtIndexPath({0, 1})->alpha(), 1);

  // Counts that do not add up reload everything and report it.
  collection->performBatchUpdatesCompletion(
      [&] {
        // The list still holds nine strings although one deletion is announced, so the view
        // expects eight and finds nine.
        collection->deleteItemsAtIndexPaths({{0, 0}});
      },
      [&](bool finished) {
        ++completions;
        finishedFlag = finished;
      });
  driver.advance(1);
  EXPECT_EQ(completions, 2);
  EXPECT_FALSE(finishedFlag);
  EXPECT_EQ(collection->numberOfItemsInSection(0), 9);
}

TEST_F(CollectionViewTest, ReorderingByLongPressAndDrag) {
  auto press = GestureRecognizer::make<LongPressGestureRecognizer>([this](GestureRecognizer& r) {
    const Point point = r.locationInView(collection.get());
    switch (r.state()) {
      case GestureState::Began:
        // A press between cells gives no path, and then no movement begins.
        if (auto path = collection->indexPathForItemAtPoint(point)) {
          collection->beginInteractiveMovementForItemAtIndexPath(*path);
        }
        break;
      case GestureState::Changed:
        collection->updateInteractiveMovementTargetPosition(point);
        break;
      case GestureState::Ended:
        collection->endInteractiveMovement();
        break;
      default:
        // Any other state, such as a cancelled press, abandons the move.
        collection->cancelInteractiveMovement();
    }
  });
  collection->addGestureRecognizer(press);
  collection->layoutIfNeeded();
  collection->selectItemAtIndexPathAnimatedScrollPosition(IndexPath{0, 0}, false, ScrollPositionNone);

  // Hold "a" and drag it onto the place of "d" (second line, right).
  const int finger = driver.touchDown({60, 60});
  // Held still long enough for the press to be recognized; moving the finger earlier would not
  // test a long press.
  driver.advance(0.6);
  ASSERT_TRUE(collection->isMovingItem());
  // Ten steps of (20, 11) lead from (60, 60) to (260, 170), the centre of "d", whose frame starts
  // at (210, 120).
  for (int step = 1; step <= 10; ++step) {
    driver.touchMove(finger, {60 + 20.0 * step, 60 + 11.0 * step});
    driver.advance(HeadlessDriver::kFrame);
  }
  // While moving, "b" and "c" already made room.
  EXPECT_EQ(collection->cellForItemAtIndexPath({0, 1})->frame().origin, (Point{10, 10}));
  driver.touchUp(finger);
  driver.advance(1);
  EXPECT_FALSE(collection->isMovingItem());
  EXPECT_EQ(source->items, (std::vector<std::string>{"b", "c", "d", "a", "e", "f", "g", "h", "i", "j"}));
  EXPECT_EQ(shownOrder(), (std::vector<std::string>{"b", "c", "d", "a", "e", "f", "g", "h"}));
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
}

// Items of varying height packed into the shortest of two columns.
class ColumnsLayout : public CollectionViewLayout {
 public:
  // Needs an entry for each item in section 0, since prepareLayout indexes it without a check.
  std::vector<double> heights;
  std::vector<CollectionViewLayoutAttributes> cache;
  double contentHeight = 0;

  void prepareLayout() override {
    cache.clear();
    CollectionView& view = *collectionView();
    view.setContentInset({0, 8, 8, 8});
    const double width = (view.bounds().width() - 16) / 2;
    double bottoms[2] = {0, 0};
    for (int64_t item = 0; item < view.numberOfItemsInSection(0); ++item) {
      // A tie goes to the left column, so the first item always starts there.
      const int column = bottoms[1] < bottoms[0] ? 1 : 0;
      cache.push_back(CollectionViewLayoutAttributes::forCell(
          {0, item}, {width * column + 8, bottoms[column] + 8, width - 16, heights[size_t(item)]}));
      // The 16 is the 8 points above the item plus 8 below it, so neighbours in a column lie 16
      // apart.
      bottoms[column] += heights[size_t(item)] + 16;
    }
    contentHeight = std::max(bottoms[0], bottoms[1]);
  }
  Size collectionViewContentSize() const override {
    return {collectionView()->bounds().width() - 16, contentHeight};
  }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const override {
    std::vector<CollectionViewLayoutAttributes> found;
    for (const auto& a : cache) {
      // Only the vertical extent is tested, as both columns fit the width. Items that merely touch
      // the rectangle's edge are left out.
      if (a.frame.maxY() > rect.minY() && a.frame.minY() < rect.maxY()) found.push_back(a);
    }
    return found;
  }
};

TEST_F(CollectionViewTest, CustomLayoutPlacesCellsByItsAttributes) {
  auto columns = std::make_shared<ColumnsLayout>();
  columns->heights = {100, 50, 30, 400, 10};
  source->items = letters(5);
  collection->setFrame({0, 0, 336, 200});
  collection->setCollectionViewLayout(columns);
  collection->reloadData();
  collection->layoutIfNeeded();
  // Column bottoms 116 and 66; item 2 goes right, then the tall item 3 too.
  EXPECT_EQ(collection->contentSize(), (Size{320, 528}));
  EXPECT_EQ(collection->contentInset(), (EdgeInsets{0, 8, 8, 8}));
  // Columns are (336 - 16) / 2 = 160 wide. Item 2 lands at x 160 + 8 and y 66 + 8, which takes the
  // right column to 112, still above the left one's 116. Item 3 therefore goes right as well and
  // ends the content at 528, and item 4 goes left at y 116 + 8.
  EXPECT_EQ(collection->cellForItemAtIndexPath({0, 2})->frame(), (Rect{168, 74, 144, 30}));
  EXPECT_EQ(collection->cellForItemAtIndexPath({0, 4})->frame(), (Rect{8, 124, 144, 10}));
  // The -8 matches the left inset. From 300 to 500 only item 3, spanning 120 to 520, is in view;
  // the left column ends at 142, so a point there finds nothing.
  collection->setContentOffset({-8, 300});
  EXPECT_EQ(collection->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 3}}));
  EXPECT_EQ(collection->indexPathForItemAtPoint({200, 400}), (IndexPath{0, 3}));
  EXPECT_FALSE(collection->indexPathForItemAtPoint({20, 400}));
}

}  // namespace
