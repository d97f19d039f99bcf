/*
 * Checks the session grid, from its layout arithmetic up to the gestures made on it. The first two
 * tests call static functions and need no screen. The others write session folders to disk, build
 * a KPSession store over them, present the screens through a headless driver, and then compare the
 * cells shown, the folders left on disk and the calls the editor recorded. Folders the store
 * should know from its start are made before it, and settle follows a gesture so that its effects
 * are in place before they are read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SessionScreensFixture.h"
#include "core/FileManagerUtils.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace fs = std::filesystem;
using plat::ui::HeadlessDriver;

// The expected figures add up to the width: columns times side plus the gaps between the columns.
// For 768 that is 4 * 189 + 3 * 4, for 1024 it is 5 * 202 + 4 * 3.5. The column count is the whole
// part of width over expected side, so 1024 / 180 = 5.7 gives 5. A single column has no gap to
// derive a spacing from.
TEST(SessionGridLayout, ColumnsItemSideAndLineSpacingFollowTheWidth) {
  struct Case {
    double width;
    double expected;
    int columns;
    double side;
    double lineSpacing;
  };
  const std::vector<Case> cases{
      {375, 375.0 / 3, 3, 122, 4.5},  // phone: a third of the width
      {768, 180, 4, 189, 4},          // tablets: 180 points
      {1024, 180, 5, 202, 3.5},
      {150, 146, 1, 146, 1},  // one column: the spacing of one
  };
  for (const auto& c : cases) {
    const auto metrics = KPSessionGridView::metricsForWidth(c.width, c.expected);
    EXPECT_EQ(metrics.columns, c.columns) << c.width;
    EXPECT_EQ(metrics.side, c.side) << c.width;
    EXPECT_DOUBLE_EQ(metrics.lineSpacing, c.lineSpacing) << c.width;
  }
}

// Sizes are decimal, a megabyte being 1,000,000 bytes, and the second argument is the number of
// decimals. Exactly 1,000,000,000 bytes still reads as megabytes, so the switch must happen above
// that value, not at it.
TEST(SessionGridLayout, SizeTextsSwitchToGigabytesOnlyAboveAThousandMegabytes) {
  EXPECT_EQ(KPSessionGridView::sizeText(1'000'000'000, 2), "1000.00 MB");
  EXPECT_EQ(KPSessionGridView::sizeText(2'500'000'000, 2), "2.50 GB");
  EXPECT_EQ(KPSessionGridView::sizeText(1'000'000'000, 1), "1000.0 MB");
  EXPECT_EQ(KPSessionGridView::sizeText(1'500'000'000, 1), "1.5 GB");
  EXPECT_EQ(KPSessionGridView::sizeText(0, 2), "0.00 MB");
}

namespace {

class SessionGridTest : public SessionScreensTest {
 protected:
  // A session the pruner can rewrite: one layer with an old image version
  // beside its current one.
  fs::path makeLayeredSession(const std::string& name, int historyTime) {
    const fs::path folder = makeSession(name, historyTime, true);
    // serialize takes no path and writes to the session folder set in oZCommon, so the name is set
    // for that call and cleared again afterwards.
    oZCommon::setSessionFolder(name);
    KPLayerStack stack;
    stack.updateBaseSize({64, 64});
    auto layer = std::make_shared<KPLayer>();
    layer->setLayerID(1);
    // Sequence 2 makes layerImage_1_2 the current version and layerImage_1_0 the outdated one.
    layer->setEditSequence(2);
    stack.addLayer(layer);
    // EXPECT and not ASSERT, because the fatal form compiles only in functions that return void.
    EXPECT_TRUE(stack.serialize());
    oZCommon::setSessionFolder("");
    writeFile(folder / "layerImage_1_0", "old image");
    writeFile(folder / "layerImage_1_2", "current image");
    // 5,000 bytes are 0.005 MB, enough to weigh in a size text of two decimals once a prune
    // empties the file. Writing changes the modification time, so the history time has to be set
    // again next.
    writeFile(folder / "historyFile", std::string(5000, 'h'));
    fs::last_write_time(folder / "historyFile", at(historyTime));
    return folder;
  }

  static void writeSnapshot(const fs::path& folder, int width, int height) {
    ASSERT_TRUE(plat::graphics::writePng(picture(width, height, {1, 0, 0, 1}),
                                         folder / KPSession::kSnapshotFileName));
  }
};

}  // namespace

TEST_F(SessionGridTest, ShowsMarkedSessionsNewestFirstWithThumbnailAndSize) {
  makeSession("OLD", 10, true);
  const fs::path newest = makeSession("NEW", 30, true);
  writeFile(newest / "layerImage_1_0", std::string(2'000'000, 'x'));
  writeSnapshot(newest, 40, 30);
  KPSession store(data);
  makeSession("SCRATCH", 20, false);  // listed after the next refresh, but never shown
  HeadlessDriver driver(tablet());
  present(driver, store);

  // The store counts the unmarked folder as well, which makes three; the grid leaves it out.
  EXPECT_EQ(store.numberOfSessions(), 3);
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"NEW", "OLD"}));
  const auto newCell = cell(driver, "NEW");
  const auto oldCell = cell(driver, "OLD");
  ASSERT_TRUE(newCell && oldCell);
  // The sizes arrive after the cells are on screen, so the labels are polled until both have a
  // text.
  ASSERT_TRUE(
      settle(driver, [&] { return !newCell->label()->text().empty() && !oldCell->label()->text().empty(); }));
  std::error_code error;
  EXPECT_EQ(newCell->label()->text(), KPSessionGridView::sizeText(sizeForFolderAtPath(newest, error), 2));
  EXPECT_EQ(newCell->imageView()->image().size().width, 40);
  EXPECT_TRUE(oldCell->imageView()->image().isEmpty());  // the checkerboard shows
  // Four columns of 189 points on a 768-point tablet; a line that is not
  // full keeps the minimum spacing.
  EXPECT_EQ(newCell->frame().size.width, 189);
  // Neighbours in a row that is not full start 191 points apart. Spread over the whole width, as
  // in the layout test, it would be 189 + 4.
  EXPECT_EQ(oldCell->frame().origin.x - newCell->frame().origin.x, 189 + 2);
}

TEST_F(SessionGridTest, DeletingFromTheActionSheetAsksOnlyForTheCurrentSession) {
  makeSession("A", 10, true);
  makeSession("B", 20, true);
  makeSession("C", 30, true);
  KPSession store(data);
  store.setCurrentSession(store.getSessionIndex("C"));
  HeadlessDriver driver(phone());
  present(driver, store);

  driver.tapView(*cell(driver, "A")->moreButton());
  settle(driver);
  ASSERT_TRUE(driver.pressAlertAction("Delete Session"));
  settle(driver);
  EXPECT_FALSE(fs::exists(data / "A"));
  // pressAlertAction returns false when no such action is on show, which is how the test proves
  // that nothing more was asked.
  EXPECT_FALSE(driver.pressAlertAction("Yes, I mean it!"));  // no second question
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"C", "B"}));
  EXPECT_TRUE(editor->calls.empty());
  EXPECT_EQ(screen()->navigationItem()->leftBarButtonItems().size(), 1u);

  driver.tapView(*cell(driver, "C")->moreButton());
  settle(driver);
  ASSERT_TRUE(driver.pressAlertAction("Delete Session"));
  settle(driver);
  // The first answer alone must leave the current session on disk; the folder goes after the
  // second one.
  EXPECT_TRUE(fs::exists(data / "C"));
  ASSERT_TRUE(driver.pressAlertAction("Yes, I mean it!"));
  settle(driver);
  EXPECT_FALSE(fs::exists(data / "C"));
  EXPECT_EQ(store.getCurrentSession(), std::nullopt);
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"currentSessionDeleted"}));
  // With its document gone the editor cannot be returned to.
  EXPECT_TRUE(screen()->navigationItem()->leftBarButtonItems().empty());
}

TEST_F(SessionGridTest, ContextMenuOffersPruneOnlyForOtherSessionsDuplicatesAndDeletes) {
  makeSession("A", 10, true);
  makeSession("B", 20, true);
  makeSession("C", 30, true);
  KPSession store(data);
  store.setCurrentSession(store.getSessionIndex("C"));
  HeadlessDriver driver(tablet());
  present(driver, store);

  driver.longPressView(*cell(driver, "C"), 1.0);
  settle(driver);
  EXPECT_TRUE(driver.findViewByLabel("Duplicate"));
  EXPECT_TRUE(driver.findViewByLabel("Delete"));
  // The pruner refuses the current session, so its menu must not offer the action.
  EXPECT_FALSE(driver.findViewByLabel("Prune"));
  driver.tap({5, 1000});  // closes the menu
  settle(driver);

  driver.longPressView(*cell(driver, "A"), 1.0);
  settle(driver);
  ASSERT_TRUE(driver.findViewByLabel("Prune"));
  const auto duplicate = driver.findViewByLabel("Duplicate");
  ASSERT_TRUE(duplicate);
  driver.tapView(*duplicate);
  settle(driver);

  ASSERT_EQ(store.numberOfSessions(), 4);
  // The copy's name is not known beforehand and is read from the store. The store runs oldest
  // first (copy, A, B, C) and the grid the other way round, so index 0 in the store is the last
  // cell shown.
  const std::string copy = *store.getSessionAtIndex(0);  // just before its source, oldest first
  EXPECT_TRUE(store.isSessionMarked(copy));
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"C", "B", "A", copy}));
  EXPECT_EQ(grid()->collectionView()->numberOfItemsInSection(0), 4);

  // Deleting another session from the menu asks nothing.
  driver.longPressView(*cell(driver, "B"), 1.0);
  settle(driver);
  const auto remove = driver.findViewByLabel("Delete");
  ASSERT_TRUE(remove);
  driver.tapView(*remove);
  settle(driver);
  EXPECT_FALSE(fs::exists(data / "B"));
  EXPECT_EQ(shownItems(), (std::vector<std::string>{"C", "A", copy}));
}

TEST_F(SessionGridTest, PruningAfterConfirmationDropsTheHistoryAndRereadsTheSize) {
  const fs::path folder = makeLayeredSession("P", 10);
  makeSession("Q", 20, true);
  KPSession store(data);
  HeadlessDriver driver(phone());
  present(driver, store);
  const auto shown = cell(driver, "P");
  ASSERT_TRUE(settle(driver, [&] { return !shown->label()->text().empty(); }));

  driver.tapView(*shown->moreButton());
  settle(driver);
  ASSERT_TRUE(driver.pressAlertAction("Prune Session"));
  settle(driver);
  EXPECT_TRUE(fs::exists(folder / "layerImage_1_0"));
  EXPECT_EQ(readFile(folder / "layerImage_1_0"), "old image");  // nothing before the confirmation
  ASSERT_TRUE(driver.pressAlertAction("Yes, Prune it!"));
  settle(driver);

  EXPECT_EQ(readFile(folder / "historyFile"), "");
  // The current version 2 is renumbered to 0, so the old file name now carries the current bytes.
  // Checking that layerImage_1_0 exists would not tell a pruned folder from an untouched one.
  EXPECT_EQ(readFile(folder / "layerImage_1_0"), "current image");
  EXPECT_FALSE(fs::exists(folder / "layerImage_1_2"));
  std::error_code error;
  const std::string prunedSize = KPSessionGridView::sizeText(sizeForFolderAtPath(folder, error), 2);
  // The cell is looked up again on each poll, since a reload may show P in another cell; a missing
  // cell counts as not ready yet.
  EXPECT_TRUE(settle(driver, [&] {
    const auto again = cell(driver, "P");
    return again && again->label()->text() == prunedSize;
  }));
}

TEST_F(SessionGridTest, SelectionModeWobblesSelectsAndEndsWithItsCoversGone) {
  makeSession("A", 10, true);
  makeSession("B", 20, true);
  KPSession store(data);
  HeadlessDriver driver(tablet());
  present(driver, store);

  driver.tapView(*screen()->selectButton());
  settle(driver);
  ASSERT_TRUE(screen()->inEditMode());
  const auto a = cell(driver, "A");
  EXPECT_TRUE(a->isWobbling());
  // With the per-session button hidden, a tap on the cell can mean nothing but selecting it.
  EXPECT_TRUE(a->moreButton()->isHidden());
  EXPECT_EQ(screen()->addButtonContainer()->alpha(), 0);
  driver.tapView(*a);
  settle(driver);
  EXPECT_EQ(grid()->selectedSessions(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(a->coverView()->isHidden());
  EXPECT_TRUE(a->selectedButton()->isHighlighted());
  EXPECT_TRUE(editor->calls.empty());  // a tap in selection mode opens nothing

  // The same button ends the mode. The cell held in `a` must lose its wobble and cover along with
  // the selection, or it would look selected in the normal grid.
  driver.tapView(*screen()->selectButton());
  settle(driver);
  EXPECT_FALSE(screen()->inEditMode());
  EXPECT_TRUE(grid()->selectedSessions().empty());
  EXPECT_FALSE(a->isWobbling());
  EXPECT_TRUE(a->coverView()->isHidden());
  EXPECT_FALSE(a->moreButton()->isHidden());
  EXPECT_EQ(screen()->addButtonContainer()->alpha(), 1);
}
