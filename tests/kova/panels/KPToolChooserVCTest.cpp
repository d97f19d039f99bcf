/*
 * Runs the shared tool chooser sheet on a headless device and checks its frame, its contents and
 * what it reports to its delegate. Each test brings the sheet in through show(), which passes a
 * recording delegate, and then moves the driver's clock with slide(), because frames and reports
 * settle only once the animation has run. Taps and drags go in through the driver as touches, and
 * the result is read from the recorded calls and from whether the sheet still has a superview. The
 * chooser is one static object, so teardown has to release it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "KovaPanelsTest.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "features/oZEditFeature.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/panels/KPCollecttionSectionView.h"
#include "kova/panels/KPToolChooserCell.h"
#include "kova/panels/KPToolChooserVC.h"
#include "kova/panels/KPToolChooserVCDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using plat::ui::IndexPath;

// The tool section's part: writes down what the chooser tells it.
class RecordingToolSection : public KPToolChooserVCDelegate {
 public:
  // Calls are kept in order and never cleared, so comparing the whole vector also catches a
  // duplicate or an unexpected report.
  std::vector<std::string> calls;
  void toolChooserDidPickCrop(KPToolChooserVC&) override { calls.emplace_back("crop"); }
  void toolChooserDidPickCanvasSize(KPToolChooserVC&) override { calls.emplace_back("canvasSize"); }
  void toolChooserDidPick(KPToolChooserVC&, const std::shared_ptr<const oZEditFeature>& feature) override {
    calls.push_back("pick " + feature->name());
  }
  void toolChooserDidClose(KPToolChooserVC&) override { calls.emplace_back("close"); }
};

class ToolChooserTest : public kovatest::KovaPanelsTest {
 protected:
  // The chooser goes first, while the driver and its window still exist; the base teardown
  // destroys both.
  void TearDown() override {
    KPToolChooserVC::releaseShared();
    KovaPanelsTest::TearDown();
  }

  // Returns before the slide-in has run: slidIn gains its entry only as the driver's clock
  // advances.
  std::shared_ptr<KPToolChooserVC> show() {
    KPToolChooserVC::show(section, [this](bool finished) { slidIn.push_back(finished); });
    return KPToolChooserVC::shared();
  }
  static void expectFrame(const plat::Rect& shown, const plat::Rect& expected) {
    EXPECT_NEAR(shown.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(shown.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(shown.width(), expected.width(), 1e-9);
    EXPECT_NEAR(shown.height(), expected.height(), 1e-9);
  }
  // The extra 0.05 s carries the clock past the end of the animation, so its completion has run
  // too.
  void slide() { driver->advance(KPToolChooserVC::kSlideDuration + 0.05); }
  bool onScreen() const { return KPToolChooserVC::shared()->view()->superview() != nullptr; }
  // Takes the section first and the item second, the reverse of forItemInSection. The result is
  // null when the grid gives no cell there or one of another type, so callers assert before using
  // it.
  std::shared_ptr<KPToolChooserCell> cellAt(int64_t part, int64_t item) const {
    return std::dynamic_pointer_cast<KPToolChooserCell>(
        KPToolChooserVC::shared()->collectionView()->cellForItemAtIndexPath(
            IndexPath::forItemInSection(item, part)));
  }
  // A one-finger drag on the grid by `fractions` of the sheet's height, one step each.
  void dragSheet(const std::vector<double>& fractions) {
    // Fractions are offsets from the first touch, not increments: {0.1, 0.3, 0.1} ends a tenth of
    // the height below the start. The height is read once, before the sheet starts to move.
    const auto chooser = KPToolChooserVC::shared();
    const double height = chooser->view()->bounds().height();
    const plat::Point start = driver->centerOfView(*chooser->collectionView());
    const int finger = driver->touchDown(start);
    for (const double fraction : fractions) {
      driver->touchMove(finger, {start.x, start.y + fraction * height});
      driver->advance(plat::ui::HeadlessDriver::kFrame);
    }
    // The finger lifts without another move, so the last fraction is the final position the sheet
    // sees.
    driver->touchUp(finger);
  }

  std::shared_ptr<RecordingToolSection> section = std::make_shared<RecordingToolSection>();
  std::vector<bool> slidIn;
};

TEST_F(ToolChooserTest, OnAPhoneItDimsTheScreenAndReportsAPickOnceAfterTheSlideOut) {
  const auto chooser = show();
  const double height = kPhone.height;
  // On the 667-point phone the sheet starts at 266.8 and is 400.2 points high.
  EXPECT_EQ(*chooser->originalFrame(), (plat::Rect{0, 0.4 * height, 375, 0.6 * height}));
  EXPECT_EQ(chooser->backgroundView()->backgroundColor(), plat::graphics::Color::black(0.5));
  EXPECT_TRUE(slidIn.empty());
  slide();
  EXPECT_EQ(slidIn, std::vector<bool>{true});
  expectFrame(chooser->view()->frame(), *chooser->originalFrame());
  EXPECT_EQ(chooser->backgroundView()->alpha(), 1);
  EXPECT_EQ(chooser->topLabel()->text(), "Edit Tools");
  screenshot("tool_chooser_phone");

  const std::vector<std::string> headers = {"PROJECT", "ADJUST", "TOOLS", "DISTORT", "BRUSH", "EFFECT"};
  auto& grid = *chooser->collectionView();
  ASSERT_EQ(grid.numberOfSections(), 6);
  const auto appData = oZAppData::getAppData();
  // Listed in header order from the second section on, so section s reads catalogue s - 1; the
  // first section has two fixed entries instead.
  const std::vector<oZFeatureCatalogue::FeatureList> catalogues = {
      appData->adjustFeatures(), appData->toolFeatures(), appData->distortFeatures(), appData->drawFeatures(),
      appData->effectFeatures()};
  for (int64_t s = 0; s < 6; ++s) {
    SCOPED_TRACE(s);
    // Asks the chooser for the header directly, so sections scrolled out of view are checked as
    // well.
    const auto header = std::dynamic_pointer_cast<KPCollecttionSectionView>(
        chooser->collectionViewViewForSupplementaryElementOfKindAtIndexPath(
            grid, plat::ui::kCollectionElementKindSectionHeader, IndexPath::forItemInSection(0, s)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->label()->text(), headers[size_t(s)]);
    EXPECT_EQ(grid.numberOfItemsInSection(s), s == 0 ? 2 : int64_t(catalogues[size_t(s - 1)]->size()));
  }
  ASSERT_TRUE(cellAt(0, 1));
  EXPECT_EQ(cellAt(0, 1)->label()->text(), "Canvas Size");
  EXPECT_FALSE(cellAt(0, 1)->imageView()->image().isEmpty());

  // A one-frame tap leaves the slide-out still running 0.1 s later, when the delegate must not
  // have heard anything yet.
  quickTap(*cellAt(0, 1));
  driver->advance(0.1);
  EXPECT_TRUE(section->calls.empty()) << "nothing while the sheet moves";
  slide();
  EXPECT_EQ(section->calls, std::vector<std::string>{"canvasSize"});
  EXPECT_FALSE(onScreen());
  EXPECT_FALSE(chooser->backgroundView()->superview());

  show();
  slide();
  EXPECT_EQ(KPToolChooserVC::shared(), chooser) << "one sheet for the run";
  // Item 1 of section 1 is the second feature of the first catalogue.
  const auto feature = catalogues[0]->at(1);
  driver->tapView(*cellAt(1, 1));
  slide();
  EXPECT_EQ(section->calls, (std::vector<std::string>{"canvasSize", "pick " + feature->name()}));
}

TEST_F(ToolChooserTest, OnATabletItRisesFromBehindTheBarsAndATapOutsideClosesIt) {
  restartOn({1024, 768}, plat::InterfaceIdiom::Tablet);
  const auto chooser = show();
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const double bars = double(canvas->bottomBarHeight() + canvas->bottomStripHeight());
  const double side = 0.4 * 1024;
  // The side is 409.6 points and the width 450, so the sheet's top is at 358.4 less the height of
  // the bars.
  EXPECT_EQ(*chooser->originalFrame(), (plat::Rect{0, 768 - side - bars, 1.2 * 375, side}));
  EXPECT_EQ(chooser->backgroundView()->backgroundColor(), plat::graphics::Color::black(0));
  EXPECT_TRUE(chooser->bottomCapturedScreenView()->superview()) << "the bars' snapshot covers the sheet";
  driver->advance(0.1);
  screenshot("tool_chooser_tablet_rising");
  slide();
  EXPECT_FALSE(chooser->bottomCapturedScreenView()->superview());
  EXPECT_EQ(chooser->flowLayout()->minimumInteritemSpacing(), 17.5);
  screenshot("tool_chooser_tablet");

  // At x 900 the tap lands well to the right of the 450-point sheet.
  driver->tap({900, 100});
  slide();
  EXPECT_EQ(section->calls, std::vector<std::string>{"close"});
  EXPECT_FALSE(onScreen());
  EXPECT_FALSE(chooser->bottomCapturedScreenView()->superview());
}

TEST_F(ToolChooserTest, ADragClosesOnlyStrictlyPastTwentyPercentAtTheLastChange) {
  const auto chooser = show();
  slide();
  const plat::Rect rest = *chooser->originalFrame();
  struct Case {
    std::vector<double> path;
    bool closes;
  };
  // One fifth of the 400.2-point sheet is about 80 points. The second path goes beyond that and
  // comes back, showing that the last position counts and not the farthest. The closing path
  // stands last because it takes the sheet off the screen.
  const std::vector<Case> cases = {
      {{0.05, 0.15}, false}, {{0.1, 0.3, 0.1}, false}, {{-0.2}, false}, {{0.1, 0.25}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.back());
    dragSheet(c.path);
    if (!c.closes) {
      // Checked before and after the slide, so a late report during the return to rest would also
      // fail.
      EXPECT_TRUE(section->calls.empty());
      slide();
      expectFrame(chooser->view()->frame(), rest);
      EXPECT_TRUE(section->calls.empty());
      continue;
    }
    slide();
    EXPECT_EQ(section->calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(onScreen());
  }
}

TEST_F(ToolChooserTest, TheSpacingFollowsTheWidthBelowFourColumnsToo) {
  // The widths tested here fit (width - 380) / 4, where 380 is four 90-point cells plus 10 points
  // at both edges: 390 gives 2.5, 450 gives 17.5 and 375 gives -1.25.
  EXPECT_EQ(KPToolChooserVC::interitemSpacingForWidth(390), 2.5);
  EXPECT_EQ(KPToolChooserVC::interitemSpacingForWidth(450), 17.5);
  restartOn({390, 844}, plat::InterfaceIdiom::Phone);
  const auto chooser = show();
  slide();
  EXPECT_EQ(chooser->flowLayout()->minimumInteritemSpacing(), 2.5);
  chooser->backgroundTouched();
  slide();
  restartOn(kPhone, plat::InterfaceIdiom::Phone);
  show();
  slide();
  // The pointer from the first show() is still the shared sheet, so this also shows that the
  // spacing is worked out anew on each device.
  EXPECT_EQ(chooser->flowLayout()->minimumInteritemSpacing(), -1.25) << "unclamped";
  // Three columns fit in 355 points; the items of a full row spread over it.
  auto& grid = *chooser->collectionView();
  // Four cells would need 360 - 3.75 = 356.25 points, just over the 355 available. Three take 270,
  // and the remaining 85 points make two gaps, which puts the third cell's right edge at 365.
  const auto first = grid.layoutAttributesForItemAtIndexPath(IndexPath::forItemInSection(0, 1));
  const auto third = grid.layoutAttributesForItemAtIndexPath(IndexPath::forItemInSection(2, 1));
  ASSERT_TRUE(first && third);
  EXPECT_EQ(first->frame.origin.x, 10);
  EXPECT_EQ(third->frame.origin.y, first->frame.origin.y);
  EXPECT_EQ(third->frame.origin.x + 90, 365);
}

TEST_F(ToolChooserTest, TheDeviceTurnsEveryShownIcon) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  const auto chooser = show();
  slide();
  oZAppData::getAppData()->deviceOrientationDidChange(3);
  driver->advance(0.25);
  EXPECT_EQ(chooser->currentOrientation(), 3);
  int turned = 0;
  for (const auto& cell : chooser->collectionView()->visibleCells()) {
    const auto item = std::dynamic_pointer_cast<KPToolChooserCell>(cell);
    ASSERT_TRUE(item);
    const auto turn = item->imageView()->transform();
    // Recovers the rotation angle from the matrix; orientation 3 means a quarter turn.
    EXPECT_NEAR(std::atan2(turn.b, turn.a), std::numbers::pi / 2, 1e-9);
    EXPECT_EQ(item->label()->transform(), plat::AffineTransform::identity()) << "the title stays";
    ++turned;
  }
  // The first section has only two items, so a third cell must come from a later one. The count
  // also keeps the loop from passing with no cells.
  EXPECT_GT(turned, 2) << "cells of more than the first section";
}

}  // namespace
