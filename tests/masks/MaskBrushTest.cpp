// The mask brush: its tip, dab spacing and stroke rectangle as numbers, and
// whole strokes through the render tick into the mask target and the layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/KPMaskSettings.h"
#include "masks/MaskReplayReference.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskBrush.h"
#include "masks/oZMaskHistory.h"

namespace fs = std::filesystem;

namespace {

using namespace masktest;

TEST(MaskBrushTip, CoreValuesOfTheTips) {
  struct Case {
    const char* what;
    float smoothness;
    float pressure;
    float pointSize;
    int core;
  };
  for (const auto& c :
       {Case{"default hard tip", 0.1f, 0.92f, 80, 21}, Case{"soft tip", 0.1f, 0.03f, 80, 248},
        Case{"tip of 2 px", 0.1f, 0.92f, 2, 0}, Case{"tip of 1.5 px", 0.1f, 0.03f, 1.5f, 0}}) {
    const auto tip = oZMaskBrush::tipValues(c.smoothness, c.pressure, c.pointSize, 1);
    EXPECT_EQ(tip[64 * 128 + 64], c.core) << c.what;
    EXPECT_EQ(tip[0], c.pointSize <= 2 ? 0 : 255) << c.what << ": corner";
  }
  // A tip for a layer twice as wide on screen as in pixels is narrower in x.
  const auto wide = oZMaskBrush::tipValues(0.1f, 0.92f, 80, 2);
  EXPECT_EQ(wide[64 * 128 + 20], 255);
  EXPECT_EQ(wide[20 * 128 + 64], 21);
}

TEST(MaskBrushTip, DabsAndStrokeRectangles) {
  EXPECT_EQ(oZMaskBrush::dabsFromTo({10.7, 20.2}, {13.4, 21}, 80), (std::vector<plat::Point>{{10, 20}}));
  EXPECT_EQ(oZMaskBrush::dabsFromTo({0, 0}, {9, 0}, 60).size(), 3u);
  EXPECT_EQ(oZMaskBrush::dabsFromTo({0, 0}, {0, 100}, 400).size(), 10u) << "spacing at most 10";

  const plat::Size target{1024, 768};
  const plat::Rect corner = oZMaskBrush::strokeRectangle({0.01, 0.01}, {0.02, 0.02}, target, 80);
  EXPECT_EQ(corner.origin, (plat::Point{0, 0}));
  EXPECT_DOUBLE_EQ(corner.size.width, 512.0 / 1024);
  EXPECT_DOUBLE_EQ(corner.size.height, 512.0 / 768);
  const plat::Rect middle = oZMaskBrush::strokeRectangle({0.25, 0.25}, {0.75, 0.5}, target, 40);
  EXPECT_DOUBLE_EQ(middle.origin.x, (std::round(256 - 20.0) - 10) / 1024);
  EXPECT_DOUBLE_EQ(middle.size.width, (512 + 40 + 20) / 1024.0);
  const plat::Rect small = oZMaskBrush::strokeRectangle({0.5, 0.5}, {0.5, 0.5}, {300, 200}, 10);
  EXPECT_DOUBLE_EQ(small.origin.x + small.size.width, 1);
  EXPECT_DOUBLE_EQ(small.origin.y + small.size.height, 1);
}

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kAlphaOnly = 8;

class MaskBrushTest : public MaskSessionFixture {
 protected:
  void SetUp() override {
    MaskSessionFixture::SetUp();
    appData_ = oZAppData::getAppData();
    layer_ = layerWith(makeAlpha(kWidth, kHeight, [](int, int) { return 200; }), oZBlendInfoMakeDefault());
    makeStack({layer_});
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, kWidth, kHeight}; });
    history_ = appData_->maskHistory();
    history_->setStartMask(layer_->image()->createDuplicate());
    freshBrush();
    brush_->runMetalTask();
  }
  void TearDown() override {
    brush_.reset();
    MaskSessionFixture::TearDown();
  }
  void ticks(int count = 4) {
    for (int i = 0; i < count; ++i) brush_->runMetalTask();
  }
  // A new brush, as the mask page makes one, that has not ticked yet.
  void freshBrush() {
    brush_ = std::make_shared<oZMaskBrush>();
    brush_->setMCanvasSize({kWidth, kHeight});
  }
  // A short stroke, all of it between two ticks.
  void strokeAt(plat::Point from, plat::Point to) {
    brush_->touchesBeganAndTouches(from, 1);
    brush_->touchesMovedAndTouches(to, 1);
    brush_->touchesEndedAndTouches(to, 1);
  }
  uint8_t targetAlpha(int x, int y) { return pixelAt(brush_->brushTarget(), x, y)[3]; }
  uint8_t layerAlpha(int x, int y) { return pixelAt(layer_->image(), x, y)[3]; }
  // Normalised points for target pixels (the target has the layer's size here).
  static plat::Point at(double x, double y) { return {x / kWidth, y / kHeight}; }

  std::shared_ptr<oZAppData> appData_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<oZMaskHistory> history_;
  std::shared_ptr<oZMaskBrush> brush_;
};

TEST_F(MaskBrushTest, StrokeDrawsOnTheTickAndCommitsWhenTheFingerLifts) {
  ASSERT_EQ(brush_->brushTarget()->size(), (plat::Size{kWidth, kHeight}));
  EXPECT_EQ(appData_->maskTarget(), brush_->brushTarget());
  EXPECT_NEAR(brush_->mPointSize(), 80, 0.01);

  brush_->touchesBeganAndTouches(at(100, 150), 1);
  brush_->touchesMovedAndTouches(at(102, 150), 1);
  ticks(2);
  EXPECT_NEAR(targetAlpha(100, 150), 21, 1) << "one dab of the default tip";
  EXPECT_EQ(targetAlpha(300, 150), 255);
  brush_->touchesEndedAndTouches(at(102, 150), 1);
  EXPECT_FALSE(brush_->mLastActionCommited());

  ticks();
  EXPECT_TRUE(brush_->mLastActionCommited());
  EXPECT_EQ(history_->undoHead(), 1);
  EXPECT_NEAR(layerAlpha(100, 150), 200 * 21 / 255.0, 1);
  EXPECT_EQ(targetAlpha(100, 150), 255) << "the target is reset after the commit";
  ASSERT_TRUE(layer_->halfImage());
  EXPECT_NEAR(pixelAt(layer_->halfImage(), 50, 75)[3], 200 * 21 / 255.0, 2) << "the half-size copy follows";
  const plat::Rect rect = brush_->getBoundingRectOfLastAction();
  EXPECT_DOUBLE_EQ(rect.size.width, 1 - rect.origin.x) << "512 px span the whole 400 px target";
}

// The tick that meets the lift draws what is still queued and commits, so the
// next frame shows the finished stroke, whether the moves were drawn on
// earlier ticks or the whole stroke arrived between two ticks.
TEST_F(MaskBrushTest, TheTickAfterTheLiftCommitsTheWholeStroke) {
  for (const bool drawnBefore : {true, false}) {
    SCOPED_TRACE(drawnBefore ? "moves drawn on earlier ticks" : "whole stroke queued between two ticks");
    const int head = history_->undoHead();
    const int y = drawnBefore ? 100 : 200;
    brush_->touchesBeganAndTouches(at(100, y), 1);
    if (drawnBefore) ticks(1);
    brush_->touchesMovedAndTouches(at(102, y), 1);
    if (drawnBefore) ticks(1);
    brush_->touchesEndedAndTouches(at(102, y), 1);
    ticks(1);
    EXPECT_TRUE(brush_->mLastActionCommited());
    EXPECT_EQ(history_->undoHead(), head + 1);
    EXPECT_NEAR(layerAlpha(100, y), 200 * 21 / 255.0, 1) << "the dab is in the layer";
    EXPECT_EQ(targetAlpha(100, y), 255) << "and no longer in the target";
  }
}

// A stroke is kept whatever the brush is doing when the finger comes down:
// before its first tick has made the target, while the tip is being remade,
// or while the stroke before it still waits for its commit. Each stroke is a
// step of its own, and the next frame shows all of them.
// The steps of the strokes are written behind the frames that show them; an
// undo right after a lift, with the steps maybe still on their way to disk,
// gives the alpha of the strokes before the last one, the redo right after
// it the alpha with it, and undoing every stroke the alpha from before them
// byte for byte.
TEST_F(MaskBrushTest, UndoRightAfterTheLiftRestoresThePixelsBeforeTheStroke) {
  const std::vector<uint8_t> start = alphaOf(layer_->image());
  strokeAt(at(60, 60), at(180, 140));
  ticks(1);
  strokeAt(at(150, 200), at(330, 260));
  ticks(1);
  ASSERT_TRUE(brush_->undo());
  const std::vector<uint8_t> undone = alphaOf(layer_->image());
  ASSERT_TRUE(brush_->redo());
  const std::vector<uint8_t> redone = alphaOf(layer_->image());

  history_->waitForWrites();
  const std::vector<uint8_t> firstStroke = replaySteps(start, kWidth, kHeight, session_, 1, 1);
  const std::vector<uint8_t> bothStrokes = replaySteps(start, kWidth, kHeight, session_, 1, 2);
  ASSERT_GT(maxDifference(firstStroke, start), 100);
  ASSERT_GT(maxDifference(bothStrokes, firstStroke), 100);
  EXPECT_LE(maxDifference(undone, firstStroke), 2) << "the undo keeps the first stroke";
  EXPECT_LE(maxDifference(redone, bothStrokes), 2) << "the redo brings the second stroke back";
  ASSERT_TRUE(brush_->undo());
  ASSERT_TRUE(brush_->undo());
  EXPECT_EQ(alphaOf(layer_->image()), start);
  EXPECT_EQ(history_->undoHead(), 0);
}

TEST_F(MaskBrushTest, AStrokeBegunBeforeTheBrushIsReadyIsKept) {
  struct Case {
    const char* what;
    std::function<void()> before;
    int steps;
  };
  const Case cases[] = {
      {"before the first tick", [this] { freshBrush(); }, 1},
      {"while the tip is remade", [this] { brush_->maskParamsChanged(); }, 1},
      {"before the last stroke is in", [this] { strokeAt(at(100, 60), at(102, 60)); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int head = history_->undoHead();
    c.before();
    strokeAt(at(200, 150), at(202, 150));
    ticks(1);
    EXPECT_TRUE(brush_->mLastActionCommited());
    EXPECT_EQ(history_->undoHead(), head + c.steps);
    EXPECT_NEAR(layerAlpha(200, 150), 200 * 21 / 255.0, 1) << "the stroke is in the layer";
    if (c.steps == 2) {
      EXPECT_NEAR(layerAlpha(100, 60), 200 * 21 / 255.0, 1) << "and so is the one before";
    }
    layer_->image()->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 200 / 255.0f, kAlphaOnly);
  }
}

// Moves that arrive faster than the ticks are all drawn, in order, so the
// stroke bends where the finger bent; and it reaches the point where the
// finger lifted even when the host did not pass the last moves on.
TEST_F(MaskBrushTest, TheStrokeFollowsEveryMoveUpToTheLift) {
  brush_->touchesBeganAndTouches(at(60, 150), 1);
  ticks(1);
  for (const plat::Point point : {at(120, 150), at(200, 230), at(300, 150)})
    brush_->touchesMovedAndTouches(point, 1);
  brush_->touchesEndedAndTouches(at(300, 150), 1);
  ticks(1);
  EXPECT_TRUE(brush_->mLastActionCommited());
  for (const auto& [x, y] : {std::pair{60, 150}, std::pair{200, 230}, std::pair{300, 150}})
    EXPECT_LE(layerAlpha(x, y), 17) << "erased at " << x << ", " << y;
  EXPECT_EQ(layerAlpha(360, 150), 200) << "nothing beyond the tip's reach";

  brush_->touchesBeganAndTouches(at(100, 60), 1);
  brush_->touchesMovedAndTouches(at(150, 60), 1);
  brush_->touchesEndedAndTouches(at(250, 60), 1);
  ticks(1);
  for (const int x : {100, 250}) EXPECT_LE(layerAlpha(x, 60), 17) << "erased at x " << x << " up to the lift";
  EXPECT_EQ(layerAlpha(300, 60), 200) << "and no further";
  EXPECT_EQ(history_->undoHead(), 2);
}

// A zigzag of more dabs than the vertex buffer first holds gives the same
// layer whether each move is drawn on a tick of its own or all of them on the
// tick that meets the lift.
TEST_F(MaskBrushTest, MovesDrawnTogetherGiveWhatMovesDrawnOneByOneGive) {
  std::vector<plat::Point> zigzag;
  for (int i = 0; i <= 14; ++i) zigzag.push_back(at(i % 2 ? 380 : 20, 20 + 18 * i));
  std::vector<std::vector<uint8_t>> layers;
  for (const bool tickPerMove : {true, false}) {
    layer_->image()->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 200 / 255.0f, kAlphaOnly);
    brush_->touchesBeganAndTouches(zigzag.front(), 1);
    for (size_t i = 1; i < zigzag.size(); ++i) {
      brush_->touchesMovedAndTouches(zigzag[i], 1);
      if (tickPerMove) ticks(1);
    }
    brush_->touchesEndedAndTouches(zigzag.back(), 1);
    ticks(1);
    layers.push_back(alphaOf(layer_->image()));
  }
  EXPECT_EQ(history_->undoHead(), 2);
  EXPECT_LT(layerAlpha(200, 20 + 9), 20) << "the zigzag is painted";
  EXPECT_TRUE(layers[0] == layers[1]) << "largest difference " << maxDifference(layers[0], layers[1]);
}

TEST_F(MaskBrushTest, TapsAndShortCancelledStrokesCommitNothing) {
  brush_->touchesBeganAndTouches(at(100, 100), 1);
  brush_->touchesEndedAndTouches(at(100, 100), 1);
  ticks();
  EXPECT_TRUE(brush_->mLastActionCommited());

  brush_->touchesBeganAndTouches(at(100, 100), 1);
  for (int i = 1; i <= 3; ++i) {
    brush_->touchesMovedAndTouches(at(100 + 20 * i, 100), 1);
    ticks(1);
  }
  brush_->touchesCancelledAndTouches(at(160, 100), 1);
  ticks();
  EXPECT_EQ(targetAlpha(120, 100), 255) << "the discarded stroke is wiped";
  EXPECT_EQ(history_->undoHead(), 0);
  EXPECT_EQ(layerAlpha(120, 100), 200);
}

TEST_F(MaskBrushTest, ZoomDuringAStrokeWaitsUntilItIsCommitted) {
  const auto target = brush_->brushTarget();
  brush_->touchesBeganAndTouches(at(100, 150), 1);
  brush_->touchesMovedAndTouches(at(104, 150), 1);
  ticks(2);
  geometry_->setZoomInfo({2, {0, 0}});
  ticks(1);
  EXPECT_EQ(brush_->brushTarget(), target) << "the painted target stays while the finger is down";
  brush_->touchesEndedAndTouches(at(104, 150), 1);
  ticks(3);
  EXPECT_EQ(history_->undoHead(), 1);
  EXPECT_NEAR(layerAlpha(100, 150), 200 * 21 / 255.0, 1);
  ticks(1);
  EXPECT_NE(brush_->brushTarget(), target) << "remade for the new zoom once the stroke is in";
}

TEST_F(MaskBrushTest, LongPressPaintsOneDabAtTheStartPoint) {
  brush_->touchesBeganAndTouches(at(200, 100), 1);
  ticks(1);
  advanceFrames(30);
  EXPECT_FALSE(brush_->isDrawing());
  advanceFrames(10);
  EXPECT_TRUE(brush_->isDrawing());
  ticks(1);
  EXPECT_NEAR(targetAlpha(200, 100), 21, 1);
  brush_->touchesEndedAndTouches(at(200, 100), 1);
  ticks();
  EXPECT_EQ(history_->undoHead(), 1);
}

}  // namespace
