/*
 * Checks the mask grid from its column arithmetic to its behaviour on screen: late icons, picking,
 * multiple selection and deletion. The geometry test needs no screen, while the others save masks
 * to the fixture's library first and then build a browser view that lists them. Icons arrive
 * asynchronously, so tests either wait frame by frame or deliberately look before any frame has
 * run. Taps reach the delegate in pick mode but only change the selection in edit mode.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "MaskLibraryFixture.h"
#include "maskscreens/KPMaskBrowserView.h"
#include "maskscreens/KPMaskBrowserViewDelegate.h"
#include "maskscreens/KPMaskGridCell.h"
#include "maskscreens/KPMaskGridView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "support/FramesUntil.h"

using plat::ui::IndexPath;

namespace {

TEST(MaskGridGeometry, ColumnsSidesAndGapsFollowTheWidth) {
  struct Row {
    double width;
    bool phone;
    int columns;
    double side;
    double lineSpacing;
  };
  // The gap is the width left over divided among the spaces between columns. At 375, four cells of
  // 92 take 368 and leave 7 for 3 gaps; at 768, seven of 108 take 756 and leave 12 for 6 gaps of
  // 2. A single column has no gap to divide by, so its spacing stays at 2, and a cell never
  // exceeds a narrow width such as 40.
  for (const Row& row : std::vector<Row>{{375, true, 4, 92, 7.0 / 3},
                                         {320, true, 4, 78, 8.0 / 3},
                                         {768, false, 7, 108, 2},
                                         {150, false, 1, 150, 2},
                                         {40, false, 1, 40, 2},
                                         {0, true, 1, 0, 2}}) {
    SCOPED_TRACE(row.width);
    const auto metrics = KPMaskGridView::metricsForWidth(
        row.width, KPMaskGridView::expectedCellSizeForWidth(row.width, row.phone));
    EXPECT_EQ(metrics.columns, row.columns);
    // Sides are whole numbers and compare exactly; spacings in thirds need the tolerance.
    EXPECT_EQ(metrics.side, row.side);
    EXPECT_NEAR(metrics.lineSpacing, row.lineSpacing, 1e-9);
  }
}

class RecordingMaskDelegate : public KPMaskBrowserViewDelegate {
 public:
  void maskSelectedFromView(int32_t index, plat::ui::View*) override { picked.push_back(index); }
  std::vector<int32_t> picked;
};

class MaskGridTest : public MaskLibraryFixture {
 protected:
  // The masks are saved before the view is made, so its first listing already holds them. The
  // short advance lets the cells be laid out, though their icons may still be missing.
  std::shared_ptr<KPMaskBrowserView> showBrowser(int items) {
    for (int i = 0; i < items; ++i) {
      makeCurrentLayer(40, 30, static_cast<uint8_t>(20 * i));
      EXPECT_TRUE(oZMaskLibrary().saveCurrentMask());
    }
    auto browser = plat::ui::View::make<KPMaskBrowserView>(screen->view()->bounds());
    browser->setDelegate(delegate);
    screen->view()->addSubview(browser);
    driver->advance(0.1);
    return browser;
  }
  std::shared_ptr<KPMaskGridCell> cellAt(const KPMaskBrowserView& browser, int64_t item) {
    return std::dynamic_pointer_cast<KPMaskGridCell>(
        browser.maskGridView()->collectionView()->cellForItemAtIndexPath(
            IndexPath::forItemInSection(item, 0)));
  }
  bool waitUntil(const std::function<bool()>& done) {
    // Each failed check moves the driver on by one frame, which is what lets finished icons reach
    // their cells.
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  std::shared_ptr<RecordingMaskDelegate> delegate = std::make_shared<RecordingMaskDelegate>();
};

}  // namespace

TEST_F(MaskGridTest, PhoneGridHasFourColumnsOfIcons) {
  auto browser = showBrowser(5);
  const auto cell = cellAt(*browser, 0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->frame().size, (plat::Size{92, 92}));
  EXPECT_NEAR(cellAt(*browser, 1)->frame().x() - cell->frame().maxX(), 7.0 / 3, 1e-9);
  // Item 4 opens the second row in a grid of four columns, so its distance from item 0 is the row
  // gap, equal to the column gap.
  EXPECT_NEAR(cellAt(*browser, 4)->frame().y() - cell->frame().maxY(), 7.0 / 3, 1e-9);
  EXPECT_TRUE(waitUntil([&] { return !cellAt(*browser, 4)->imageView()->image().isEmpty(); }));
  EXPECT_EQ(cellAt(*browser, 4)->maskIndex(), 4);
}

TEST_F(MaskGridTest, AnIconArrivingForAReusedCellIsDropped) {
  // The masks are saved here rather than through showBrowser, because that helper advances the
  // driver and an icon could land before the cell is retagged.
  for (int i = 0; i < 2; ++i) {
    makeCurrentLayer(40, 30, static_cast<uint8_t>(20 * i));
    ASSERT_TRUE(oZMaskLibrary().saveCurrentMask());
  }
  auto browser = plat::ui::View::make<KPMaskBrowserView>(screen->view()->bounds());
  screen->view()->addSubview(browser);
  // The cells are made and their icons asked for, but nothing has landed yet.
  browser->maskGridView()->collectionView()->layoutIfNeeded();
  const auto reused = cellAt(*browser, 1);
  ASSERT_TRUE(reused);
  ASSERT_TRUE(reused->imageView()->image().isEmpty());
  // An icon is accepted only if the cell's tag still matches the one noted when it was requested.
  // Changing the tag makes the pending request stale.
  reused->setTag(reused->tag() + 1);  // as filling it for another item does
  // Cell 0 getting its icon proves that delivery works; the extra half second then gives the stale
  // icon time to arrive and be dropped.
  EXPECT_TRUE(waitUntil([&] { return !cellAt(*browser, 0)->imageView()->image().isEmpty(); }));
  driver->advance(0.5);
  EXPECT_TRUE(reused->imageView()->image().isEmpty());
}

TEST_F(MaskGridTest, ModeOnePicksOneModeTwoSelectsSeveralWithTicks) {
  auto browser = showBrowser(3);
  driver->tapView(*cellAt(*browser, 2));
  EXPECT_EQ(delegate->picked, std::vector<int32_t>{2});
  EXPECT_FALSE(cellAt(*browser, 2)->coverView()->isHidden());
  EXPECT_FALSE(cellAt(*browser, 2)->selectedButton()->isSelected());

  browser->enterEditMode(true);
  // Entering edit mode discards the earlier pick of item 2, so the selection starts empty.
  EXPECT_TRUE(browser->selectedMasks().empty());
  EXPECT_TRUE(cellAt(*browser, 0)->animationForKey(KPMaskGridView::kWobbleAnimationKey));
  driver->tapView(*cellAt(*browser, 0));
  driver->tapView(*cellAt(*browser, 2));
  // The delegate still holds only the first pick, so taps in edit mode are not reported as picks.
  EXPECT_EQ(delegate->picked, std::vector<int32_t>{2});
  EXPECT_EQ(browser->selectedMasks(), (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(cellAt(*browser, 0)->selectedButton()->isSelected());
  // A second tap on a ticked cell takes it out of the selection again.
  driver->tapView(*cellAt(*browser, 0));
  EXPECT_EQ(browser->selectedMasks(), std::vector<int32_t>{2});

  browser->enterEditMode(false);
  EXPECT_TRUE(browser->selectedMasks().empty());
  EXPECT_FALSE(cellAt(*browser, 0)->animationForKey(KPMaskGridView::kWobbleAnimationKey));
}

TEST_F(MaskGridTest, DeletionLeavesTheNewListingInModeOne) {
  auto browser = showBrowser(4);
  browser->enterEditMode(true);
  driver->tapView(*cellAt(*browser, 1));
  driver->tapView(*cellAt(*browser, 2));
  // The files are deleted before the view is told, because the grid lists the library again after
  // its animation and must then find only the remaining masks.
  oZMaskLibrary().deleteMaskItemsAtIndices(browser->selectedMasks());
  browser->deleteSelected();
  // The batch animates for 0.3 s; the snapshot then covers the reload for 0.3 s.
  driver->advance(plat::ui::CollectionView::kUpdateAnimationDuration + 0.1);
  // At 0.4 s the batch is over and the snapshot is on screen; it stays until about 0.6 s, so this
  // moment falls inside its span.
  ASSERT_TRUE(browser->snapshotView());
  EXPECT_TRUE(browser->snapshotView()->superview());
  driver->advance(1);
  EXPECT_FALSE(browser->snapshotView()->superview());
  // The two remaining masks are numbered afresh as 0 and 1 instead of keeping their old indices 0
  // and 3.
  EXPECT_EQ(browser->maskGridView()->masks(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(browser->maskGridView()->selectionMode(), KPMaskGridView::kPickOne);
  EXPECT_EQ(browser->maskGridView()->collectionView()->numberOfItemsInSection(0), 2);
}
