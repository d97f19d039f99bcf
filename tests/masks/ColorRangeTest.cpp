// The colour range tool through the mask view: every pixel of the touched
// colour is selected, connected or not; taps, four-move presses and drags.

#include <gtest/gtest.h>

#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/SelectionToolFixture.h"
#include "masks/oZMaskColor.h"
#include "masks/oZSelectionGesture.h"
#include "platform/ui/DeviceProfile.h"
#include "support/EditorStateTest.h"

namespace {

using namespace masktest;

class ColorRangeSizeTest : public EditorStateTest {};

// The small phone has a screen scale of 2 and still gets the lower pair of sizes, so density alone
// does not decide them.
TEST_F(ColorRangeSizeTest, WorkingAndTargetSidesFollowTheScreen) {
  plat::DeviceProfile lowDensity = plat::DeviceProfile::desktop();
  lowDensity.screenScale = 1;
  plat::DeviceProfile smallPhone{"iPhone3,1", plat::InterfaceIdiom::Phone, 320, 480, 2, {}, {}};
  struct Case {
    const char* what;
    plat::DeviceProfile profile;
    int working;
    int target;
  };
  for (const auto& c :
       {Case{"desktop", plat::DeviceProfile::desktop(), 1600, 2048},
        Case{"low density", lowDensity, 1024, 1600}, Case{"3.5-inch phone", smallPhone, 1024, 1600}}) {
    // The sizes are asked for after the profile is made current, because the two static calls take
    // no profile of their own.
    plat::DeviceProfile::setCurrent(c.profile);
    EXPECT_EQ(oZMaskColor::maxSize(), c.working) << c.what;
    EXPECT_EQ(oZMaskColor::maxApplySize(), c.target) << c.what;
  }
}

class ColorRangeTest : public SelectionToolFixture {
 protected:
  // The layer is made before the tool is put to use, so the tool starts with the patch image to
  // work on.
  void SetUp() override {
    SelectionToolFixture::SetUp();
    makeLayer(patches);
    range_ = std::make_shared<oZMaskColor>();
    useTool(range_);
  }
  // Tells which pixels should be selected. In reference(red, a, b), a is the alpha expected on red
  // pixels and b the alpha elsewhere.
  static bool red(int x, int y) { return patches(x, y) == kRed; }

  std::shared_ptr<oZMaskColor> range_;
};

TEST_F(ColorRangeTest, ATapSelectsEveryPixelOfTheColourInEveryEdgeMode) {
  ASSERT_EQ(range_->workingTarget()->size(), (plat::Size{kWidth, kHeight}));
  struct Case {
    int mode;
    int band;
  };
  for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
    settings()->setMagicWandEdgeMode(c.mode);
    tap({40, 40});
    // The tap leaves a commit task pending; the layer's alpha is compared after tick() has run it.
    EXPECT_EQ(range_->currentTask(), oZMaskColorTaskCommit);
    tick();
    EXPECT_EQ(range_->dynamicThreshold(), 55);
    EXPECT_EQ(mismatches(layerAlpha(), reference(red, 0, 255), 2, c.band), 0) << "edge mode " << c.mode;
    EXPECT_EQ(layerAlpha()[size_t(110 * kWidth + 150)], 0) << "the separate patch is selected too";
    EXPECT_EQ(history()->undoHead(), 1);
    // Undoing brings the alpha back to 255 everywhere, so the next edge mode starts from the same
    // layer and again finds one undo step.
    EXPECT_TRUE(range_->undo());
    EXPECT_EQ(layerAlpha(), reference(red, 255, 255));
  }
}

TEST_F(ColorRangeTest, RestoreModeRestoresTheSamePixels) {
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 60 / 255.0f, 8);
  // Duplicated after the fill, so the start mask holds the same alpha of 60 as the layer.
  // Restoring then raises red pixels to 255 and leaves the others at 60.
  history()->setStartMask(layer_->image()->createDuplicate());
  oZAppData::getAppData()->setIsNegativeMask(true);
  settings()->setMagicWandEdgeMode(0);
  tap({150, 100});
  tick();
  EXPECT_EQ(mismatches(layerAlpha(), reference(red, 255, 60), 2, 0), 0);
}

TEST_F(ColorRangeTest, ThreeMovesAreATapAndFourUseTheTouchDownThreshold) {
  settings()->setMagicWandEdgeMode(0);
  // Four points are a touch-down and three moves, which still counts as a tap and uses the
  // threshold setting of 55.
  drag({{40, 40}, {41, 40}, {42, 40}, {43, 40}});
  EXPECT_EQ(range_->dynamicThreshold(), 55);
  tick();
  EXPECT_TRUE(range_->undo());

  // Grey differs from red by about 156: threshold 10 leaves it, 55 too.
  settings()->setMagicWandThreshold(200);
  // A fourth move makes this a press. The setting of 200 exceeds the red to grey difference, so if
  // it were used here grey would be selected too and the alpha comparison below would fail.
  drag({{40, 40}, {41, 40}, {42, 40}, {43, 40}, {44, 40}});
  EXPECT_EQ(range_->dynamicThreshold(), oZSelectionGesture::kMinimumThreshold);
  EXPECT_EQ(range_->currentTask(), oZMaskColorTaskCommit) << "no preview was asked for";
  // The touch-down point in the layer, exactly as the canvas converts it
  // (its on-screen size is kept in single precision, so not exactly 40 / 200).
  const auto touchDown =
      KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint({40, 40});
  ASSERT_TRUE(touchDown);
  EXPECT_EQ(range_->seedPointInLayer(), *touchDown);
  EXPECT_NEAR(touchDown->x, 40.0 / kWidth, 1e-6);
  tick();
  EXPECT_EQ(mismatches(layerAlpha(), reference(red, 0, 255), 2, 0), 0);
}

TEST_F(ColorRangeTest, ADragPreviewsWithAThresholdOfDistanceTimesZoom) {
  settings()->setMagicWandEdgeMode(0);
  const int id = driver_->touchDown({40, 40});
  for (const double x : {41, 42, 43, 44, 45}) {
    // The clock moves on before each move because the mask view drops moves that follow each other
    // too quickly.
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
    driver_->touchMove(id, {x, 40});
  }
  EXPECT_EQ(range_->dynamicThreshold(), 10) << "the fifth move is the drag's origin";
  EXPECT_EQ(range_->currentTask(), oZMaskColorTaskPreview);
  tick();
  EXPECT_EQ(mismatches(targetAlpha(), reference(red, 0, 255), 2, 0), 0) << "the preview in the mask target";
  // The preview is drawn in the mask target and adds no undo step; the step appears once the
  // finger is lifted.
  EXPECT_EQ(history()->undoHead(), 0);
  driver_->advance(plat::ui::HeadlessDriver::kFrame);
  driver_->touchMove(id, {195, 40});
  // The distance counts from the fifth move at x = 45, not from the touch-down at 40: 195 - 45 =
  // 150.
  EXPECT_EQ(range_->dynamicThreshold(), oZSelectionGesture::dragThreshold(150.0 / kWidth));
  driver_->advance(plat::ui::HeadlessDriver::kFrame);
  driver_->touchUp(id);
  tick();
  EXPECT_EQ(layerAlpha(), reference(red, 0, 0)) << "threshold 160 reaches from red to grey";
  EXPECT_EQ(history()->undoHead(), 1);
}

TEST_F(ColorRangeTest, ACancelledDragCommitsNothing) {
  settings()->setMagicWandEdgeMode(0);
  // A touch-down and six moves go past the fifth move, where previewing starts, so there is a
  // preview to discard. Afterwards target and layer are both at 255 throughout.
  drag({{40, 40}, {41, 40}, {42, 40}, {43, 40}, {44, 40}, {45, 40}, {80, 40}}, false);
  tick();
  EXPECT_EQ(targetAlpha(), reference(red, 255, 255));
  EXPECT_EQ(history()->undoHead(), 0);
  EXPECT_EQ(layerAlpha(), reference(red, 255, 255));
}

}  // namespace
