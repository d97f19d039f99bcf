// The magic wand through the mask view: taps and drags select the region
// connected to the seed, in each edge mode, as one undoable step.

#include <gtest/gtest.h>

#include "core/oZAppData.h"
#include "masks/SelectionToolFixture.h"
#include "masks/oZMaskLiveWand.h"
#include "masks/oZSelectionGesture.h"
#include "platform/ui/DeviceProfile.h"
#include "support/EditorStateTest.h"
#include "uikit/oZAppCoverView.h"

namespace {

using namespace masktest;

TEST(SelectionGestureNumbers, DragThresholdsAndSeeds) {
  struct Drag {
    double distance;
    int threshold;
  };
  // The values follow 10 + 200 × distance, cut to a whole number and held at 390: 1.2345 gives
  // 256.9 and so 256, while 1.9 reaches 390 exactly and 3 stays there.
  for (const auto& c :
       {Drag{0, 10}, Drag{0.004, 10}, Drag{0.5, 110}, Drag{1.2345, 256}, Drag{1.9, 390}, Drag{3, 390}})
    EXPECT_EQ(oZSelectionGesture::dragThreshold(c.distance), c.threshold) << c.distance;
  EXPECT_EQ(oZSelectionGesture::thresholdPercentage(390), "100.00%");

  struct Seed {
    plat::Point point;
    plat::Point seed;
  };
  // 0.0125 x 200 and 0.978125 x 160 are exact halves in double precision:
  // both round away from zero.
  const plat::Size live{200, 160};
  // Seeds keep two pixels away from the border: the corners of a 200 × 160 image give (2, 2) and
  // (198, 158). Otherwise the product is rounded: 0.50375 × 200 = 100.75 gives 101, and 0.978125 ×
  // 160 = 156.5 gives 157.
  for (const auto& c : {Seed{{0, 0}, {2, 2}}, Seed{{1, 1}, {198, 158}}, Seed{{0.5, 0.5}, {100, 80}},
                        Seed{{0.50375, 0.0125}, {101, 2}}, Seed{{0.0125, 0.978125}, {3, 157}}})
    EXPECT_EQ(oZMaskLiveWand::seedForPoint(c.point, live), c.seed) << c.point.x << ", " << c.point.y;
}

class WorkingSizeTest : public EditorStateTest {};

TEST_F(WorkingSizeTest, WorkingSidesFollowTheScreen) {
  struct Case {
    const char* what;
    plat::DeviceProfile profile;
    int wand;
  };
  plat::DeviceProfile lowDensity = plat::DeviceProfile::desktop();
  lowDensity.screenScale = 1;
  // Its screen scale is 2 and yet the working side is 800, so the scale alone does not decide the
  // size.
  plat::DeviceProfile smallPhone{"iPhone3,1", plat::InterfaceIdiom::Phone, 320, 480, 2, {}, {}};
  plat::DeviceProfile phone{"iPhone10,3", plat::InterfaceIdiom::Phone, 375, 812, 3, {}, {}};
  for (const auto& c :
       {Case{"desktop", plat::DeviceProfile::desktop(), 1600}, Case{"low density", lowDensity, 800},
        Case{"3.5-inch phone", smallPhone, 800}, Case{"phone", phone, 1600}}) {
    // The profile is shared state that liveMaxSize reads, so it has to be set before each
    // question.
    plat::DeviceProfile::setCurrent(c.profile);
    EXPECT_EQ(oZMaskLiveWand::liveMaxSize(), c.wand) << c.what;
  }
}

class MagicWandTest : public SelectionToolFixture {
 protected:
  void SetUp() override {
    SelectionToolFixture::SetUp();
    makeLayer(patches);
    wand_ = std::make_shared<oZMaskLiveWand>();
    useTool(wand_);
  }
  // The upper bounds are excluded: the patch covers columns and rows 20 to 59.
  static bool inFirstPatch(int x, int y) { return x >= 20 && x < 60 && y >= 20 && y < 60; }

  std::shared_ptr<oZMaskLiveWand> wand_;
};

TEST_F(MagicWandTest, ATapSelectsTheConnectedRegionInEveryEdgeMode) {
  // The tool works at the layer's own size, so layer pixels and reference pixels can be compared
  // one to one.
  ASSERT_EQ(wand_->liveSize(), (plat::Size{kWidth, kHeight}));
  struct Case {
    int mode;
    int band;
  };
  for (const auto& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}}) {
    settings()->setMagicWandEdgeMode(c.mode);
    tap({40, 40});
    // The tap only queues the fill and puts the cover up; the pixels change in the tick that
    // follows.
    EXPECT_TRUE(oZAppCoverView::isCovered()) << "\"Masking...\" while the fill waits for its tick";
    tick();
    EXPECT_EQ(wand_->dynamicThreshold(), 55) << "the settings' threshold";
    const auto expected = reference(inFirstPatch, 0, 255);
    EXPECT_EQ(mismatches(layerAlpha(), expected, 2, c.band), 0) << "edge mode " << c.mode;
    EXPECT_EQ(layerAlpha()[size_t(110 * kWidth + 150)], 255) << "the other red patch is not connected";
    // The head is 1 in every round because each round ends by undoing its own step.
    EXPECT_EQ(history()->undoHead(), 1);
    EXPECT_TRUE(wand_->undo());
    EXPECT_EQ(layerAlpha(), reference(inFirstPatch, 255, 255)) << "one step undoes the whole selection";
    // Gives the cover time to go, so that the next round's check sees a cover raised by its own
    // tap.
    driver_->advance(0.5);
    EXPECT_FALSE(oZAppCoverView::isCovered());
  }
}

TEST_F(MagicWandTest, RestoreModeRestoresTheSamePixels) {
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 60 / 255.0f, 8);
  // The start mask gets its own duplicate, so that changes to the layer do not reach it.
  history()->setStartMask(layer_->image()->createDuplicate());
  oZAppData::getAppData()->setIsNegativeMask(true);
  settings()->setMagicWandEdgeMode(0);
  tap({30, 50});
  tick();
  // The connected patch returns to 255 and everything else keeps the 60 it was filled with.
  EXPECT_EQ(mismatches(layerAlpha(), reference(inFirstPatch, 255, 60), 2, 0), 0);
}

TEST_F(MagicWandTest, ADragGrowsTheThresholdFromTheTouchDownPoint) {
  settings()->setMagicWandEdgeMode(0);
  drag({{40, 40}, {41, 40}, {42, 40}, {43, 40}, {44, 40}}, true);
  tick();
  // Had this counted as a drag, the threshold would come from the distance instead of the
  // settings.
  EXPECT_EQ(wand_->dynamicThreshold(), 55) << "four moves are still a tap";
  EXPECT_TRUE(wand_->undo());
  driver_->advance(0.5);  // the cover goes

  const std::vector<plat::Point> points{{40, 40}, {41, 40}, {42, 40}, {43, 40},
                                        {44, 40}, {45, 40}, {190, 40}};
  drag(points, true);
  EXPECT_EQ(wand_->seedPoint(), (plat::Point{40, 40})) << "the drag starts at the touch-down point";
  // The distance runs from the touch-down point to the last one, 190 - 40 = 150 pixels, as a
  // fraction of the width.
  EXPECT_EQ(wand_->dynamicThreshold(), oZSelectionGesture::dragThreshold(150.0 / kWidth));
  tick();
  // Grey lies within 160 of red: everything connected is selected.
  EXPECT_EQ(layerAlpha(), reference([](int, int) { return true; }, 0, 0));
  EXPECT_EQ(history()->undoHead(), 1);
}

TEST_F(MagicWandTest, ACancelledDragCommitsNothing) {
  settings()->setMagicWandEdgeMode(0);
  // Six moves make this a drag, but the false leaves out the normal lift, so there is nothing to
  // commit.
  drag({{40, 40}, {41, 40}, {42, 40}, {43, 40}, {44, 40}, {45, 40}, {60, 40}}, false);
  EXPECT_EQ(mismatches(targetAlpha(), reference(inFirstPatch, 0, 255), 2, 0), 0)
      << "the live fill stays until the next tick handles the cancel";
  tick();
  // The tick puts the target back to fully opaque. The layer and the history, checked next, show
  // no trace of the drag either.
  EXPECT_EQ(targetAlpha(), reference([](int, int) { return true; }, 255, 255));
  EXPECT_EQ(history()->undoHead(), 0);
  EXPECT_EQ(layerAlpha(), reference([](int, int) { return true; }, 255, 255));
  driver_->advance(0.5);
  EXPECT_FALSE(oZAppCoverView::isCovered());
}

TEST_F(MagicWandTest, TheLiveDragShowsItsRingAndPreviewBeforeTheLift) {
  settings()->setMagicWandEdgeMode(0);
  // The touch is driven by hand, because the checks below need the finger still down.
  const int id = driver_->touchDown({40, 40});
  for (const double x : {41, 42, 43, 44, 45, 70}) {
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
    driver_->touchMove(id, {x, 40});
  }
  ASSERT_TRUE(wand_->isDragging());
  tick();
  // The fill is already in the target while the history is still empty: the step is recorded in
  // the tick after the lift.
  EXPECT_EQ(mismatches(targetAlpha(), reference(inFirstPatch, 0, 255), 2, 0), 0) << "the live fill";
  EXPECT_EQ(history()->undoHead(), 0);
  maskView_->setNeedsDisplay();
  driver_->advance(plat::ui::HeadlessDriver::kFrame);
  screenshot("magic_wand_drag_ring");
  driver_->touchUp(id);
  tick();
  EXPECT_EQ(history()->undoHead(), 1);
}

TEST_F(MagicWandTest, NeighbourSeedsCollapseOntoTheSeedAboveZoom45) {
  // Two pixels inside the patch's right edge: the right neighbour is grey.
  const plat::Point nearEdge{57.0 / kWidth, 40.0 / kHeight};
  // The point is given as a fraction of the layer, so this seed lands on column 57 of a patch that
  // ends at 59.
  ASSERT_TRUE(wand_->fireRunAtPoint(nearEdge));
  EXPECT_EQ(wand_->seedColors()[1].color[0], kGround[0]);
  // A zoom of 50 is above the limit of 45. The same point now takes every seed colour from the red
  // patch, the right neighbour included.
  geometry_->setZoomInfo({50, {0, 0}});
  ASSERT_TRUE(wand_->fireRunAtPoint(nearEdge));
  for (const auto& seed : wand_->seedColors()) EXPECT_EQ(seed.color[0], kRed[0]);
}

TEST_F(MagicWandTest, ASeedBeforeTheSetUpPlacesNothingAndLeavesNoCover) {
  auto fresh = std::make_shared<oZMaskLiveWand>();
  // Set on the view directly and without a tick, so the tool is still waiting for its set-up when
  // the tap arrives.
  maskView_->setMaskTool(fresh);
  tool_ = fresh;
  tap({40, 40});
  EXPECT_FALSE(oZAppCoverView::isCovered());
  // The tap must not replace the pending set-up task with a fill.
  EXPECT_EQ(fresh->currentTask(), oZMaskLiveWandTaskSetup);
}

}  // namespace
