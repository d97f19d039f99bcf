/*
 * Checks a table view's layout, selection and swipe to delete through a headless window. One
 * object serves as both data source and delegate, and logs the selections and deletions it is told
 * of. Setup lays the table out once, so each test starts with its rows in place. The tests then
 * send taps and drags at window points and compare the table's state with that log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Two sections of fruit; rows of the second are editable and 60 points tall.
class Fruit : public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::vector<std::string>> sections{{"apple", "banana"}, {"cherry", "date", "elder"}};
  std::vector<std::string> log;

  int64_t numberOfSectionsInTableView(TableView&) override { return int64_t(sections.size()); }
  int64_t tableViewNumberOfRowsInSection(TableView&, int64_t section) override {
    return int64_t(sections[size_t(section)].size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) override {
    // The table hands back a cell from the factory registered under "row", so that name must match
    // the one in SetUp. The text is set on each call because a dequeued cell may have shown
    // another row.
    auto cell = table.dequeueReusableCellWithIdentifierForIndexPath("row", path);
    cell->textLabel()->setText(sections[size_t(path.section)][size_t(path.row())]);
    return cell;
  }
  std::string tableViewTitleForHeaderInSection(TableView&, int64_t section) override {
    return section == 0 ? "Short" : "Tall";
  }
  bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath& path) override {
    return path.section == 1;
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, TableViewCellEditingStyle style,
                                                    const IndexPath& path) override {
    if (style != TableViewCellEditingStyle::Delete) return;
    auto& rows = sections[size_t(path.section)];
    // The name is logged before the erase, while the index still points at it. The data shrinks
    // before the table is told, so the source already reports the new row count when the table
    // asks.
    log.push_back("delete " + rows[size_t(path.row())]);
    rows.erase(rows.begin() + path.row());
    table.deleteRowsAtIndexPaths({path});
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& path) override {
    if (path.section == 1) return 60.0;
    // No value leaves the row at the table's own height, 44 in these tests.
    return std::nullopt;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
    log.push_back("select " + sections[size_t(path.section)][size_t(path.row())]);
  }
};

class TableViewTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {320, 480}}};
  std::shared_ptr<TableView> table = View::make<TableView>(Rect{0, 0, 320, 480});
  std::shared_ptr<Fruit> fruit = std::make_shared<Fruit>();

  void SetUp() override {
    driver.window().addSubview(table);
    // Must come before the layout below, which asks the data source for cells and so needs the
    // factory.
    table->registerCellFactoryForReuseIdentifier([] { return View::make<TableViewCell>(); }, "row");
    table->setDataSource(fruit);
    table->setDelegate(fruit);
    table->layoutIfNeeded();
  }
};

TEST_F(TableViewTest, RowsStackUnderSectionHeadersAndSelectByTap) {
  // Header 28, two rows of 44, header 28, rows of 60.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame(), (Rect{0, 72, 320, 44}));
  // 28 + 2 * 44 + 28 = 144 is the top of the tall rows, so the third starts at 144 + 2 * 60 = 264
  // and ends at the content height, 324.
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 2})->frame(), (Rect{0, 264, 320, 60}));
  EXPECT_EQ(table->contentSize(), (Size{320, 324}));
  EXPECT_TRUE(driver.findViewByLabel("Tall"));
  // y = 150 falls in the first tall row, which spans 144 to 204.
  driver.tap({100, 150});
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{1, 0}));
  EXPECT_EQ(fruit->log, (std::vector<std::string>{"select cherry"}));
}

TEST_F(TableViewTest, SwipeLeftOpensDeleteOnlyOnEditableRows) {
  driver.drag({{300, 60}, {150, 60}});  // "apple" cannot be edited
  EXPECT_FALSE(table->swipedRow());
  driver.drag({{300, 230}, {150, 230}}, 8);  // "date"
  ASSERT_EQ(table->swipedRow(), (IndexPath{1, 1}));
  auto cell = table->cellForRowAtIndexPath({1, 1});
  EXPECT_EQ(cell->swipeOffset(), TableViewCell::kDeleteWidth);

  // A short swipe on the open row closes it again; then open and delete.
  driver.drag({{200, 230}, {270, 230}}, 8);
  EXPECT_FALSE(table->swipedRow());
  driver.drag({{300, 230}, {150, 230}}, 8);
  // The open row shows its delete control at the right edge. The log below holds the deletion
  // alone, so neither this tap nor the drags selected a row.
  driver.tap({300, 230});
  driver.advance(1);
  EXPECT_EQ(fruit->log, (std::vector<std::string>{"delete date"}));
  EXPECT_EQ(table->numberOfRowsInSection(1), 2);
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->textLabel()->text(), "elder");
  // "elder" moves up by one row height, from 264 to 204.
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 1})->frame().y(), 204);
}

}  // namespace
