// The adjustment chooser sheet on a headless phone and tablet.

#include "adjust/KPLayerAdjustSelector.h"

#include <gtest/gtest.h>

#include "classic/layers/KPLayerAdjustSelectorDelegate.h"
#include "features/FeatureScreenTest.h"
#include "kova/panels/KPToolChooserCell.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/ImageDifference.h"

namespace {

// Both callbacks write to one list, so a test can check their order and number as well as the type
// that was sent.
class RecordingChooserHost : public KPLayerAdjustSelectorDelegate {
 public:
  std::vector<std::string> calls;
  void layerAdjustmentSelectedWithType(uint64_t type) override {
    calls.push_back("kind " + std::to_string(type));
  }
  void layerAdjustmentDismissed() override { calls.push_back("dismissed"); }
};

class AdjustSelectorTest : public FeatureScreenTest {
 protected:
  // The shared sheet is static and would outlive the fixture, so it is released here, ahead of the
  // base class's teardown, and the next test starts with its own.
  void TearDown() override {
    KPLayerAdjustSelector::releaseShared();
    FeatureScreenTest::TearDown();
  }

  std::shared_ptr<KPLayerAdjustSelector> slideIn() {
    bool done = false;
    // The lambda refers to a local flag, so the completion has to run during the advance below,
    // before this function returns. EXPECT is used because ASSERT cannot return from a function
    // with a result.
    EXPECT_TRUE(KPLayerAdjustSelector::slideInDelegateCompletion(host, [&done](bool) { done = true; }));
    driver->advance(0.3);
    EXPECT_TRUE(done);
    return KPLayerAdjustSelector::shared();
  }

  // A one-finger drag on the grid down by `fraction` of the sheet's height.
  void dragGrid(KPLayerAdjustSelector& sheet, double fraction) {
    // The frame is read anew on each call, so the drag starts on the sheet wherever it rests. On a
    // sheet 400 high, a fraction of 0.3 moves the finger down by 120.
    const plat::Rect frame = sheet.view()->frame();
    const plat::Point start{frame.origin.x + 150, frame.origin.y + 60};
    driver->drag({start, {start.x, start.y + fraction * frame.size.height}}, 8);
    driver->advance(0.3);
  }

  std::shared_ptr<RecordingChooserHost> host = std::make_shared<RecordingChooserHost>();
};

}  // namespace

TEST_F(AdjustSelectorTest, OnAPhoneTheGridOffersTheSixteenKindsInTheLowerPart) {
  const auto sheet = slideIn();
  ASSERT_TRUE(sheet);
  const plat::Rect frame = sheet->view()->frame();
  // The top at 0.4 and the height of 0.6 add up to the full screen, so the sheet ends exactly at
  // the bottom edge.
  EXPECT_DOUBLE_EQ(frame.origin.y, 0.4 * kPhone.height);
  EXPECT_DOUBLE_EQ(frame.size.height, 0.6 * kPhone.height);
  EXPECT_DOUBLE_EQ(frame.size.width, kPhone.width);
  EXPECT_EQ(sheet->topLabel()->text(), "Adjustments");
  const auto grid = sheet->collectionView();
  ASSERT_EQ(grid->numberOfItemsInSection(0), 16);
  const auto first = std::dynamic_pointer_cast<KPToolChooserCell>(
      grid->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->label()->text(), "Brightness");
  EXPECT_TRUE(first->proIcon()->isHidden());
  EXPECT_EQ(first->imageView()->frame(), (plat::Rect{0, 20, 90, 34}));
  EXPECT_DOUBLE_EQ(sheet->flowLayout()->minimumInteritemSpacing(),
                   KPLayerAdjustSelector::interitemSpacingForWidth(375));
  // 450 is the tablet sheet's width, 1.2 * 375, so the tablet spacing is pinned here without
  // starting a tablet.
  EXPECT_DOUBLE_EQ(KPLayerAdjustSelector::interitemSpacingForWidth(450), 17.5);
  EXPECT_DOUBLE_EQ(sheet->backgroundView()->alpha(), 1);
  screenshot("adjust_chooser_phone");
  // A second slide-in while shown is refused.
  EXPECT_FALSE(KPLayerAdjustSelector::slideInDelegateCompletion(host, {}));
}

TEST_F(AdjustSelectorTest, APickIsReportedAfterTheSlideOut) {
  const auto sheet = slideIn();
  const auto grid = sheet->collectionView();
  // Calls the delegate directly instead of tapping. Items count from 0 and kinds from 1, so item
  // 13 has to be reported as kind 14.
  grid->delegate()->collectionViewDidSelectItemAtIndexPath(*grid,
                                                           plat::ui::IndexPath::forItemInSection(13, 0));
  EXPECT_TRUE(host->calls.empty());
  driver->advance(0.3);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"kind 14"}));
  EXPECT_FALSE(sheet->view()->superview());
  EXPECT_FALSE(sheet->isShown());
  // The same sheet shows again and a tap outside dismisses it.
  EXPECT_EQ(slideIn(), sheet);
  // The sheet starts at 0.4 of the phone's height, which leaves this point near the top outside
  // it.
  driver->tap({100, 100});
  driver->advance(0.3);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"kind 14", "dismissed"}));
}

TEST_F(AdjustSelectorTest, ADragPastAFifthDismissesAndAShorterOneSpringsBack) {
  const auto sheet = slideIn();
  const plat::Rect resting = sheet->view()->frame();
  // The two drags, 0.15 and 0.3 of the height, lie on either side of the limit of 0.2. The first
  // must leave no offset behind, hence the comparison of whole frames.
  dragGrid(*sheet, 0.15);
  EXPECT_TRUE(host->calls.empty());
  EXPECT_EQ(sheet->view()->frame(), resting);
  dragGrid(*sheet, 0.3);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"dismissed"}));
}

TEST_F(AdjustSelectorTest, OnATabletTheSheetRisesAboveTheBarsAndDimsNothing) {
  // Has to come before the slide-in, because the sheet is laid out for the screen and idiom it is
  // shown on.
  startDriver(kTablet, plat::InterfaceIdiom::Tablet);
  const auto sheet = slideIn();
  const plat::Rect frame = sheet->view()->frame();
  // The width is 450, so the left edge is at (1024 - 450) / 2 = 287 and the right edge at 737. The
  // tap at x 900 below therefore misses the sheet.
  EXPECT_DOUBLE_EQ(frame.size.width, 1.2 * 375);
  EXPECT_DOUBLE_EQ(frame.size.height, 0.4 * 1024);
  EXPECT_DOUBLE_EQ(frame.origin.x, (1024 - 1.2 * 375) / 2);
  // Only the colour is clear; the tap outside must still dismiss the sheet, just as on a phone.
  EXPECT_DOUBLE_EQ(sheet->backgroundView()->backgroundColor()->alpha, 0);
  screenshot("adjust_chooser_tablet");
  driver->tap({900, 100});
  driver->advance(0.3);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"dismissed"}));
}

TEST_F(AdjustSelectorTest, OrientationTurnsTheIconsOnce) {
  const auto sheet = slideIn();
  sheet->changeOrientationTo(3);
  driver->advance(0.3);
  const auto cell = std::dynamic_pointer_cast<KPToolChooserCell>(
      sheet->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(2, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->orientation(), 3);
  // The icon must be turned while the caption keeps the identity transform and stays as it was.
  EXPECT_NE(cell->imageView()->transform(), plat::AffineTransform{});
  EXPECT_EQ(cell->label()->transform(), plat::AffineTransform{});
}

TEST_F(AdjustSelectorTest, OnATabletTheFirstAndLastFramesOfTheSlideDrawAsTheCpuRendererDoes) {
  startDriver(kTablet, plat::InterfaceIdiom::Tablet);
  // The slideIn helper is not used here, as it would run the clock to the end and the first frame
  // could no longer be drawn.
  ASSERT_TRUE(KPLayerAdjustSelector::slideInDelegateCompletion(host, {}));
  const auto sheet = KPLayerAdjustSelector::shared();
  // Read before the clock moves, yet used as the sheet's place in both passes, so it must already
  // be the resting frame.
  const plat::Rect frame = sheet->view()->frame();
  // A point on the grid's first cell's caption, and one on the sheet's title.
  const plat::Point caption{frame.origin.x + 55, frame.origin.y + 30 + 10 + 62};
  const plat::Point title{frame.origin.x + frame.size.width / 2, frame.origin.y + 15};
  plat::graphics::Image lowered;
  // The order matters: the first pass draws before any time has passed, and its image is kept for
  // the second to compare with.
  for (const bool slidIn : {false, true}) {
    SCOPED_TRACE(slidIn ? "the last frame" : "the first frame");
    if (slidIn) driver->advance(0.3);
    // Layout is settled first so that both renderers draw the same view tree.
    driver->window().layoutIfNeeded();
    const plat::graphics::Image cpu = plat::ui::ViewRenderer::renderSnapshot(driver->window(), 1);
    const plat::graphics::Image gpu = driver->compositedScreenshot();
    ASSERT_FALSE(gpu.isEmpty());
    const ImageDifference whole = ImageDifference::between(cpu, gpu);
    EXPECT_LT(whole.meanAbsolute, 1.5);
    // At most about one pixel in 50, or 2%, may be over; the mean alone could hide a small but
    // badly wrong patch.
    EXPECT_LT(whole.pixelsOver, gpu.pixelWidth() * gpu.pixelHeight() / 50);
    // The sheet's own place alone, where its cells' captions and icons lie.
    const ImageDifference sheetPlace = ImageDifference::between(
        cpu, gpu, int(frame.minX()), int(frame.minY()), int(frame.maxX()), int(frame.maxY()));
    // Measured apart because errors inside the sheet would be diluted by the rest of the window.
    // Its area of 450 * 409.6 = 184320 gives a limit of 3686 pixels.
    EXPECT_LT(sheetPlace.meanAbsolute, 1.5);
    EXPECT_LT(sheetPlace.pixelsOver, int(frame.size.width * frame.size.height) / 50);
    if (!slidIn) {
      lowered = gpu;
      continue;
    }
    // The sheet now covers where the window showed something else.
    for (const plat::Point at : {caption, title}) {
      const auto before = lowered.pixelAt(int(at.x), int(at.y));
      const auto after = gpu.pixelAt(int(at.x), int(at.y));
      // Alpha is left out, so the visible colour itself has to change; a difference in one channel
      // is enough.
      EXPECT_NE((std::array{before.r, before.g, before.b}), (std::array{after.r, after.g, after.b}))
          << at.x << ", " << at.y;
    }
  }
}
