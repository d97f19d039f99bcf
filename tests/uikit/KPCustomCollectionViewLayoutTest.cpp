/*
 * Checks a column layout that stacks items of differing heights, using exact frames worked out by
 * hand. Grid is both data source and layout delegate: it supplies the heights and records the
 * column widths it is asked about. place() loads a list of heights, recomputes the layout and
 * returns the cell frames by item. Further tests cover the bands used to find frames by rectangle,
 * the header and footer, and a grid shown in a window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Screenshots.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPCustomCollectionViewLayout.h"
#include "uikit/KPCustomLayoutDelegate.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::CollectionViewLayoutAttributes;
using plat::ui::IndexPath;
using plat::ui::View;

namespace {

// Items of given heights, drawn as coloured cells; remembers the widths it
// was asked for.
class Grid : public KPCustomLayoutDelegate, public plat::ui::CollectionViewDataSource {
 public:
  double collectionViewHeightForItemAtWith(CollectionView&, const IndexPath& path, double width) override {
    // The recorded width is what is left for the item inside its padding, which lets a test check
    // the value the layout passes in.
    widths.push_back(width);
    return heights[size_t(path.item)];
  }
  int64_t collectionViewNumberOfItemsInSection(CollectionView&, int64_t) override {
    return int64_t(heights.size());
  }
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& view, const IndexPath& path) override {
    // Dequeuing needs a factory registered as "tile". The picture test registers one before it
    // shows the view; the others look at layout attributes and do not ask for cells themselves.
    auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath("tile", path);
    const double shade = double(path.item % 7) / 7;
    cell->setBackgroundColor(Color{0.3 + 0.5 * shade, 0.5, 0.8 - 0.5 * shade, 1});
    return cell;
  }

  std::vector<double> heights;
  std::vector<double> widths;
};

class KPCustomCollectionViewLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout->setNumberOfColumns(2);
    layout->setDelegate(grid);
    view->setDataSource(grid);
  }

  // Lays out `heights` and answers the cells' frames in item order.
  std::vector<Rect> place(std::vector<double> heights) {
    grid->heights = std::move(heights);
    // Clearing here keeps widths from an earlier call in the same test out of the next comparison.
    grid->widths.clear();
    // The view reloads before the layout is recomputed, so that the new item count is in place
    // when frames are calculated.
    view->reloadData();
    layout->recomputeLayout();
    // Frames are filed by item number, not by the order the query returns them. An item missing
    // from the query keeps a default Rect, which then fails a comparison of frames.
    std::vector<Rect> frames(grid->heights.size());
    for (const auto& entry : layout->layoutAttributesForElementsInRect({0, 0, 400, 1e6})) {
      if (entry.category == plat::ui::CollectionElementCategory::Cell)
        frames[size_t(entry.indexPath.item)] = entry.frame;
    }
    return frames;
  }

  // The layout is declared before the view because members are initialised in this order and the
  // view's initialiser uses it.
  std::shared_ptr<KPCustomCollectionViewLayout> layout = std::make_shared<KPCustomCollectionViewLayout>();
  std::shared_ptr<CollectionView> view = View::make<CollectionView>(Rect{0, 0, 336, 600}, layout);
  std::shared_ptr<Grid> grid = std::make_shared<Grid>();
};

}  // namespace

TEST_F(KPCustomCollectionViewLayoutTest, EachItemGoesToTheShortestColumn) {
  const auto frames = place({100, 50, 30});
  // Side insets of 8 leave 336 - 16 = 320 points, so two columns are 160 wide and padding of 8 on
  // both sides leaves 144. After two items the column bottoms are 100 + 16 = 116 and 50 + 16 = 66.
  // The third item therefore goes to the second column, at y = 66 + 8 = 74.
  EXPECT_EQ(frames, (std::vector<Rect>{{8, 8, 144, 100}, {168, 8, 144, 50}, {168, 74, 144, 30}}));
  EXPECT_EQ(grid->widths, (std::vector<double>{144, 144, 144}));
  EXPECT_EQ(layout->contentWidth(), 320);
  EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 116}));
  EXPECT_EQ(view->contentInset(), (plat::ui::EdgeInsets{0, 8, 8, 8}));

  // Equal bottoms go to the lowest-numbered column.
  layout->setNumberOfColumns(3);
  const auto even = place({50, 50, 50, 50, 20, 20});
  std::vector<double> lefts;
  for (const auto& frame : even) lefts.push_back(frame.x());
  const double w = 320.0 / 3;
  // Column offsets pass through float before the padding is added in double. The expected values
  // repeat those casts because the comparison is exact and 320 / 3 has no exact binary form.
  EXPECT_EQ(lefts, (std::vector<double>{8, double(float(w)) + 8, double(float(2 * w)) + 8, 8,
                                        double(float(w)) + 8, double(float(2 * w)) + 8}));
  EXPECT_EQ(even[3].y(), 74);
}

TEST_F(KPCustomCollectionViewLayoutTest, ColumnBottomsAccumulateInSinglePrecision) {
  layout->setNumberOfColumns(1);
  const std::vector<double> heights{0.1, 0.7, 1.3, 100.01, 0.3};
  const auto frames = place(heights);
  float bottom = 0;
  for (size_t i = 0; i < heights.size(); ++i) {
    EXPECT_EQ(frames[i].y(), double(bottom) + 8) << i;
    EXPECT_EQ(frames[i].height(), heights[i]) << i;
    // The order of casts matters: height and padding are added in double, rounded to float, then
    // added to the float total. After the first item the bottom is 16.1000004 rather than 16.1,
    // and the next frame's y shows it. The frame's own height stays a double.
    bottom += float(heights[i] + 16);
  }
}

TEST_F(KPCustomCollectionViewLayoutTest, NoItemsGiveNoHeightAndNoBands) {
  place({});
  EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 0}));
  EXPECT_TRUE(layout->bins().empty());
  EXPECT_TRUE(layout->layoutAttributesForElementsInRect({0, 0, 320, 600}).empty());
}

TEST_F(KPCustomCollectionViewLayoutTest, FramesAreBandedBy5000PointsAndQueriesScanTheNeighbours) {
  layout->setNumberOfColumns(1);
  // A height of 984 plus 16 of padding gives 1000 points an item, so 30 items span 30000 points
  // and fill six bands of five. Item 10 lies at y = 10008 and opens band 2.
  place(std::vector<double>(30, 984));  // one item per 1000 points
  ASSERT_EQ(layout->bins().size(), 6u);
  for (const auto& band : layout->bins()) EXPECT_EQ(band.size(), 5u);
  EXPECT_EQ(layout->bins()[2].front().indexPath.item, 10);

  struct Case {
    Rect query;
    std::pair<long, long> bands;
    std::vector<int64_t> items;
  };
  // The range is inclusive and runs from one band before the query's top to one band after its
  // bottom, held within 0 to 5. For y from 12000 to 12600 both ends are in band 2, giving 1 to 3.
  // The frames found are still tested against the rectangle, so only item 12 comes back.
  const std::vector<Case> cases{{{0, 0, 320, 600}, {0, 1}, {0}},
                                {{0, 12000, 320, 600}, {1, 3}, {12}},
                                {{0, 4500, 320, 1000}, {0, 2}, {4, 5}},
                                {{0, 29500, 320, 2000}, {4, 5}, {29}}};
  for (const auto& c : cases) {
    EXPECT_EQ(layout->bandRangeForRect(c.query), c.bands) << c.query.y();
    std::vector<int64_t> items;
    for (const auto& entry : layout->layoutAttributesForElementsInRect(c.query))
      items.push_back(entry.indexPath.item);
    EXPECT_EQ(items, c.items) << c.query.y();
  }
}

TEST_F(KPCustomCollectionViewLayoutTest, AColumnCountBelowOneIsRefused) {
  for (const long refused : {0L, -3L}) {
    layout->setNumberOfColumns(refused);
    // A refused count leaves the earlier value in place, here the 2 from SetUp, and the layout
    // after the loop still has two columns.
    EXPECT_EQ(layout->numberOfColumns(), 2);
  }
  EXPECT_EQ(place({100, 50}).size(), 2u);
  EXPECT_EQ(layout->collectionViewContentSize(), (Size{320, 116}));
}

TEST_F(KPCustomCollectionViewLayoutTest, HeaderEndsWhereTheColumnsStartAndTheFooterFollowsThem) {
  layout->setShowHeader(true);
  layout->setShowFooter(true);
  const auto frames = place({100, 50});
  // The header takes y from 8 to 88, the columns start at 88, and the item padding of 8 puts the
  // first row at 96.
  EXPECT_EQ(frames[0], (Rect{8, 96, 144, 100}));
  EXPECT_EQ(frames[1], (Rect{168, 96, 144, 50}));
  std::vector<CollectionViewLayoutAttributes> extras;
  for (const auto& entry : layout->layoutAttributesForElementsInRect({0, 0, 400, 1e6})) {
    if (entry.category == plat::ui::CollectionElementCategory::SupplementaryView) extras.push_back(entry);
  }
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0].kind, plat::ui::kCollectionElementKindSectionHeader);
  EXPECT_EQ(extras[0].frame, (Rect{8, 8, 304, 80}));
  EXPECT_EQ(extras[1].kind, plat::ui::kCollectionElementKindSectionFooter);
  // The taller column ends at 88 + 116 = 204, and 8 of padding puts the footer at 212. Its height
  // of 185 and another 8 below it give the content height of 405.
  EXPECT_EQ(extras[1].frame, (Rect{8, 212, 304, 185}));
  EXPECT_EQ(layout->contentHeight(), 405);
}

TEST_F(KPCustomCollectionViewLayoutTest, AGridOfPicturesFillsWithoutGaps) {
  plat::ui::HeadlessDriver driver{{.size = {336, 600}}};
  auto screen = plat::ui::ViewController::make();
  screen->view()->setBackgroundColor(Color{0.1, 0.1, 0.12, 1});
  screen->view()->addSubview(view);
  view->registerCellFactoryForReuseIdentifier([] { return View::make<plat::ui::CollectionViewCell>(); },
                                              "tile");
  layout->setNumberOfColumns(3);
  layout->setCellPadding(2);
  // With 4 points of vertical padding an item, the 18 heights total 1867 points, about 622 a
  // column. Nearly all of the grid fits the 600-point view, so more than 12 cells must be visible.
  grid->heights = {120, 80, 150, 60, 100, 90, 140, 70, 110, 130, 50, 95, 160, 75, 85, 120, 60, 100};
  view->reloadData();
  driver.window().setRootViewController(screen);
  driver.advance(0.2);
  EXPECT_GT(view->visibleCells().size(), 12u);
  driver.screenshotToPng(uikittest::screenshotPath("masonry_grid"));
}
