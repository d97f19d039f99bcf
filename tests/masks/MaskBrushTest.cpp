// The mask brush: its tip, dab spacing and stroke rectangle as numbers, and
// whole strokes through the render tick into the mask target and the layer.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/KPMaskSettings.h"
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
    brush_ = std::make_shared<oZMaskBrush>();
    brush_->setMCanvasSize({kWidth, kHeight});
    brush_->runMetalTask();
  }
  void TearDown() override {
    brush_.reset();
    MaskSessionFixture::TearDown();
  }
  void ticks(int count = 4) {
    for (int i = 0; i < count; ++i) brush_->runMetalTask();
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

  brush_->touchesBeganAndTouches(at(300, 150), 1);  // before the commit: ignored until it ends
  brush_->touchesMovedAndTouches(at(310, 150), 1);
  brush_->touchesEndedAndTouches(at(310, 150), 1);
  ticks();
  EXPECT_TRUE(brush_->mLastActionCommited());
  EXPECT_EQ(history_->undoHead(), 1);
  EXPECT_NEAR(layerAlpha(100, 150), 200 * 21 / 255.0, 1);
  EXPECT_EQ(layerAlpha(310, 150), 200);
  EXPECT_EQ(targetAlpha(100, 150), 255) << "the target is reset after the commit";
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

// Moves that arrive faster than the ticks wait as one: the newest point
// replaces the waiting one, so the stroke reaches where the finger lifted.
TEST_F(MaskBrushTest, MovesBetweenTwoTicksKeepTheNewestPoint) {
  brush_->touchesBeganAndTouches(at(60, 150), 1);
  ticks(1);
  for (const double x : {120.0, 200.0, 300.0}) brush_->touchesMovedAndTouches(at(x, 150), 1);
  brush_->touchesEndedAndTouches(at(300, 150), 1);
  ticks(1);
  EXPECT_TRUE(brush_->mLastActionCommited());
  for (const int x : {60, 200, 300}) EXPECT_LE(layerAlpha(x, 150), 17) << "erased at x " << x;
  EXPECT_EQ(layerAlpha(360, 150), 200) << "nothing beyond the tip's reach";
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
