/*
 * Tests a vertical list of square cells whose delegate supplies the items and hears about
 * selections, taps and moves. The fixture shows a list 60 wide and 300 high, and the host writes
 * its calls into one log, so both their number and their order can be compared. Gestures go
 * through the driver at slot centres converted to window coordinates, with time advanced for long
 * presses and settling. The last tests change the item count without a reload, to see which cells
 * are built on demand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Screenshots.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZScrollView.h"
#include "uikit/oZVListCell.h"
#include "uikit/oZVListDelegate.h"
#include "uikit/oZVListView.h"

using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using plat::ui::HeadlessDriver;
using plat::ui::View;

namespace {

// Items of distinct colours; writes every call it hears into a log.
class Host : public oZVListDelegate {
 public:
  int numberOfItems(oZVListView&) override { return count; }
  Color listViewCellColor(oZVListView&, int index) override {
    // The colours repeat after five items; within a group red rises from 0.2 to 0.8 while blue
    // falls from 0.9 to 0.3.
    return Color{0.2 + 0.15 * (index % 5), 0.3, 0.9 - 0.15 * (index % 5), 1};
  }
  std::optional<std::string> listViewTextAtIndex(oZVListView&, int index) override {
    return "Layer " + std::to_string(index);
  }
  void listViewItemSelected(oZVListView&, int index) override {
    log.push_back("selected " + std::to_string(index));
  }
  void listViewItemTapped(oZVListView&, int index) override {
    log.push_back("tapped " + std::to_string(index));
  }
  bool listViewIsItemSelectable(oZVListView&, int index) override { return !unselectable.count(index); }
  bool listViewIgnoreTouchAtPointAtIndex(oZVListView&, Point, int index) override {
    return ignored.count(index);
  }
  // Read from a field so that one test can turn reordering off while the list is in use.
  bool handlesMoveCell() const override { return takesMoves; }
  void listViewMoveCellFromIndexToIndex(oZVListView&, int from, int to) override {
    log.push_back("move " + std::to_string(from) + " " + std::to_string(to));
  }
  void listViewWillBeginDrag(oZVListView&, int index) override {
    log.push_back("drag " + std::to_string(index));
  }

  int count = 5;
  bool takesMoves = true;
  std::set<int> unselectable;
  std::set<int> ignored;
  std::vector<std::string> log;
};

class oZVListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen->view()->setBackgroundColor(Color{0.18, 0.18, 0.2, 1});
    screen->view()->addSubview(list);
    driver.window().setRootViewController(screen);
    load(5);
  }

  void load(int count) {
    // The count has to be set before the reload, which asks the host for it.
    host->count = count;
    list->setDelegate(host);
    list->reloadData();
    driver.advance(0.1);
  }

  // The centre of slot `slot` on screen, shifted by `dy`.
  Point slotCentre(int slot, double dy = 0) const {
    const Rect frame = list->slotFrame(slot);
    // Converting to no particular view gives window coordinates, which the driver's touches need,
    // and takes the current scroll offset into account.
    return list->scrollView()->convertPointToView({frame.midX(), frame.midY() + dy}, nullptr);
  }

  // Presses slot `from` long enough to lift it, then moves the finger to the
  // given slots' centres one by one; the finger stays down.
  int lift(int from, const std::vector<int>& through) {
    const int id = driver.touchDown(slotCentre(from));
    // Held still long enough to count as a long press; moving earlier would not lift the cell
    // first.
    driver.advance(0.3);
    for (const int slot : through) {
      driver.touchMove(id, slotCentre(slot));
      // One frame per stop lets the list handle each slot before the finger goes on. The caller
      // must release the returned touch.
      driver.advance(HeadlessDriver::kFrame);
    }
    return id;
  }

  // Relative to the cell's superview. A lifted cell hangs in the screen's view, so its top cannot
  // be compared with slot positions.
  double cellTop(const std::shared_ptr<oZVListCell>& cell) const { return cell->frame().y(); }

  HeadlessDriver driver{{.size = {300, 400}}};
  std::shared_ptr<plat::ui::ViewController> screen = plat::ui::ViewController::make();
  std::shared_ptr<oZVListView> list = View::make<oZVListView>(Rect{20, 40, 60, 300});
  std::shared_ptr<Host> host = std::make_shared<Host>();
};

}  // namespace

TEST_F(oZVListViewTest, CellsSitAtTheBottomWhenTheyDoNotFillTheList) {
  struct Case {
    int count;
    std::vector<double> tops;
    double contentHeight;
  };
  for (const auto& c :
       std::vector<Case>{{3, {111, 174, 237}, 189}, {6, {0, 63, 126, 189, 252, 315}, 378}, {0, {}, 0}}) {
    load(c.count);
    ASSERT_EQ(list->cellViews().size(), c.tops.size());
    for (size_t i = 0; i < c.tops.size(); ++i) {
      EXPECT_EQ(list->cellViews()[i]->frame(), (Rect{0, c.tops[i], 60, 60})) << c.count << " " << i;
    }
    EXPECT_EQ(list->scrollView()->contentSize(), (plat::Size{60, c.contentHeight}));
    EXPECT_EQ(list->selectedItemIndex(), -1);
  }
}

TEST_F(oZVListViewTest, TapsSelectReportReTapsAndSkipGapsAndRefusedItems) {
  host->unselectable = {2};
  host->ignored = {3};
  driver.tap(slotCentre(1));
  driver.tap(slotCentre(1));
  // Slot 1 covers 63 to 123 with its centre at 93; adding 31.5 gives 124.5, between the cells.
  driver.tap(slotCentre(1, 31.5));  // the gap below slot 1
  driver.tap(slotCentre(2));
  driver.tap(slotCentre(3));
  driver.advance(0.5);
  // The first tap on item 1 selects it and the second is reported as a tap. The gap, the
  // unselectable item and the ignored item leave no entry.
  EXPECT_EQ(host->log, (std::vector<std::string>{"selected 1", "tapped 1"}));
  EXPECT_EQ(list->selectedItemIndex(), 1);
  EXPECT_TRUE(list->cellForIndex(1)->selected());
  // The host's colour has alpha 1; a selected cell shows it at 0.9.
  EXPECT_EQ(list->cellForIndex(1)->backgroundColor()->alpha, 0.9);

  list->unselectAll();
  EXPECT_EQ(list->selectedItemIndex(), -1);
  EXPECT_FALSE(list->cellForIndex(1)->selected());
  // Clearing the selection from code does not call the host.
  EXPECT_EQ(host->log.size(), 2u);
}

TEST_F(oZVListViewTest, ADragReordersSlotBySlotAndReportsOnceAfterItSettles) {
  // A copy of the order before the drag, because the list reorders its own cells while the finger
  // moves.
  const auto cells = list->cellViews();
  const int id = lift(1, {2, 3});
  EXPECT_EQ(list->swapCell(), cells[1]);
  EXPECT_EQ(cells[1]->superview(), screen->view());
  EXPECT_EQ(list->currentSwapTarget(), 3);
  // The passed cells each move up one slot: cell 2 to 63 and cell 3 to 126. Cell 4 was not reached
  // and stays at 252.
  EXPECT_EQ(cellTop(cells[2]), 63);
  EXPECT_EQ(cellTop(cells[3]), 126);
  EXPECT_EQ(cellTop(cells[4]), 252);
  driver.advance(0.2);
  driver.screenshotToPng(uikittest::screenshotPath("vlist_mid_drag"));

  driver.touchUp(id);
  driver.advance(0.1);
  // The selection already follows the cell to its new index, but the host is told only once the
  // cell has settled.
  EXPECT_EQ(host->log, (std::vector<std::string>{"drag 1"}));
  EXPECT_EQ(list->selectedItemIndex(), 3);
  driver.advance(0.1);
  // The two steps from 1 to 2 and from 2 to 3 are reported as one move from the first slot to the
  // last.
  EXPECT_EQ(host->log, (std::vector<std::string>{"drag 1", "move 1 3"}));
  EXPECT_EQ(cells[1]->superview(), list->scrollView());
  EXPECT_EQ(cells[1]->frame(), list->slotFrame(3));
  EXPECT_EQ(list->swapCell(), nullptr);
}

TEST_F(oZVListViewTest, AFingerThatPassesSeveralCellsExchangesOnlyWithTheOneUnderIt) {
  const auto cells = list->cellViews();
  // Jumps straight from slot 0 to slot 3 without stopping at 1 and 2. Those two keep their tops,
  // and entries 0 and 3 of the order trade places, unlike the step by step drag above.
  const int id = lift(0, {3});
  EXPECT_EQ(list->currentSwapTarget(), 3);
  EXPECT_EQ(cellTop(cells[1]), 63);
  EXPECT_EQ(cellTop(cells[2]), 126);
  EXPECT_EQ(cellTop(cells[3]), 126);
  EXPECT_EQ(list->cellViews()[3], cells[0]);
  EXPECT_EQ(list->cellViews()[0], cells[3]);
  driver.touchUp(id);
  driver.advance(0.5);
  EXPECT_EQ(host->log.back(), "move 0 3");
}

TEST_F(oZVListViewTest, ALongPressWithoutAMoveOrWithoutReorderingChangesNothing) {
  struct Case {
    std::string name;
    bool disableSwap;
    bool takesMoves;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases{{"released in place", false, true, {"selected 2", "drag 2"}},
                                {"swap disabled", true, true, {"selected 2"}},
                                {"host takes no moves", false, false, {"selected 2"}}};
  for (const auto& c : cases) {
    // The reload clears the selection of the previous case. Otherwise the tap below would be
    // logged as a tap on a selected item instead of a selection.
    load(5);
    host->log.clear();
    list->setDisableSwap(c.disableSwap);
    host->takesMoves = c.takesMoves;
    driver.tap(slotCentre(2));
    driver.advance(0.1);
    // An empty path lifts the cell and drops it in the same slot. The host then hears of the drag
    // but of no move; with reordering off by either switch it hears neither.
    driver.touchUp(lift(2, {}));
    driver.advance(0.5);
    EXPECT_EQ(host->log, c.log) << c.name;
    EXPECT_EQ(list->selectedItemIndex(), 2) << c.name;
    EXPECT_EQ(list->cellViews()[2]->superview(), list->scrollView()) << c.name;
  }
}

TEST_F(oZVListViewTest, AReloadKeepsTheScrollPositionAndClearsTheSelection) {
  load(12);
  list->scrollView()->setContentOffset({0, 120});
  list->setSelectedItemIndex(4);
  // Taken after the selection, so any scrolling that the selection caused is already included.
  // Choosing the same item again must not scroll further.
  const auto scrolled = list->scrollView()->contentOffset();
  list->setSelectedItemIndex(4);
  EXPECT_EQ(list->scrollView()->contentOffset(), scrolled);
  list->reloadData();
  EXPECT_EQ(list->scrollView()->contentOffset(), scrolled);
  EXPECT_EQ(list->selectedItemIndex(), -1);
  EXPECT_EQ(list->cellViews().size(), 12u);
}

TEST_F(oZVListViewTest, ItemsAddedAfterTheLoadAreBuiltAroundTheSelectionAndTheScrollPosition) {
  // No reload follows, so the extra items have no cells until a selection or a scroll brings them
  // near.
  host->count = 40;
  // The window reaches two items to each side of 3. Only item 5 is new, which makes six cells.
  list->setSelectedItemIndex(3);
  // m = 1 cell per width: items 1 to 5 are built, 0 to 4 existed.
  EXPECT_EQ(list->cellViews().size(), 6u);
  EXPECT_FALSE(list->isCellCreated(6));
  list->scrollView()->setContentOffset({0, 600});
  // t = 10, m = 5 cells per height: items 5 to 20.
  EXPECT_TRUE(list->isCellCreated(20));
  EXPECT_FALSE(list->isCellCreated(21));
}

TEST_F(oZVListViewTest, AListLoadedAtZeroSizeBuildsNoWindowOfCells) {
  auto unsized = View::make<oZVListView>();
  screen->view()->addSubview(unsized);
  host->count = 3;
  unsized->setDelegate(host);
  unsized->reloadData();
  // A reload builds a cell for each item even without a size.
  ASSERT_EQ(unsized->cellViews().size(), 3u);
  host->count = 50;
  // Neither selecting nor scrolling adds cells here: with no width and height there is no number
  // of cells per side to build a window from.
  unsized->setSelectedItemIndex(1);
  unsized->scrollView()->setContentOffset({0, 10});
  EXPECT_EQ(unsized->cellViews().size(), 3u);
  EXPECT_EQ(unsized->selectedItemIndex(), 1);

  unsized->setFrame({100, 40, 50, 300});
  // The new frame is followed by a reload, which builds all 50 items and sizes the cells as
  // squares of the new width, 50.
  unsized->reloadData();
  EXPECT_EQ(unsized->cellViews().size(), 50u);
  EXPECT_EQ(unsized->cellViews()[0]->frame().size, (plat::Size{50, 50}));
}
