// The smart brush through the mask view: strokes along a colour border mask
// only the seed's side, inside the dabs' discs, with either fragment variant.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/oZAppData.h"
#include "masks/SelectionToolFixture.h"
#include "masks/oZMaskSmartBrush.h"
#include "platform/ui/DeviceProfile.h"

namespace {

using namespace masktest;

TEST(SmartBrushNumbers, ThresholdsAndSeedSpacing) {
  EXPECT_FLOAT_EQ(oZMaskSmartBrush::computeThresholdFor(55, false), 55.0f / 255);
  EXPECT_FLOAT_EQ(oZMaskSmartBrush::computeThresholdFor(55, true), 110.0f / 255);
  EXPECT_FLOAT_EQ(oZMaskSmartBrush::computeThresholdFor(155, true), 1);
  struct Spacing {
    float pointSize;
    int distance;
  };
  for (const auto& c : {Spacing{19.9f, 0}, Spacing{20, 1}, Spacing{27, 1}, Spacing{28, 2}, Spacing{34, 2},
                        Spacing{35, 3}, Spacing{511, 3}})
    EXPECT_EQ(oZMaskSmartBrush::seedDistanceForPointSize(c.pointSize), c.distance) << c.pointSize;
}

// Red on the left of column 100, blue on the right.
Rgba border(int x, int) {
  return x < 100 ? Rgba{200, 30, 30, 255} : Rgba{30, 30, 200, 255};
}

class SmartBrushTest : public SelectionToolFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    SelectionToolFixture::SetUp();
    // The key window's screen decides the variant: a phone gets the full one.
    // One driver at a time: the old one's end resets the main run loop and
    // the application, which would leave the new one's window without
    // touches and its clock apart from the main loop's.
    if (GetParam()) {
      driver_.reset();
      driver_ = std::make_unique<plat::ui::HeadlessDriver>(
          plat::ui::HeadlessScreenOptions{{kWidth, kHeight}, plat::InterfaceIdiom::Phone, 2});
      driver_->window().setRootViewController(screen_);
      plat::DeviceProfile::setCurrent(
          {"iPhone10,3", plat::InterfaceIdiom::Phone, kWidth, kHeight, 2, {}, {}});
    }
    makeLayer(border);
    settings()->setBrushSize(40);
    brush_ = std::make_shared<oZMaskSmartBrush>();
    useTool(brush_);
  }

  // A stroke down column 90 from row 40 to row 120; each move stamps a dab
  // at the point before it, so the last point gets none.
  static std::vector<plat::Point> stroke() {
    std::vector<plat::Point> points;
    for (int y = 40; y <= 120; y += 10) points.push_back({90, double(y)});
    return points;
  }
  static std::vector<plat::Point> dabs() {
    auto points = stroke();
    points.pop_back();
    return points;
  }
  // Masked: red pixels well inside a dab's solid footprint (80% of its
  // radius); kept: blue pixels and pixels beyond every dab's rim.
  void expectBorderRespected(const std::vector<uint8_t>& alpha, uint8_t kept) {
    const double radius = brush_->mPointSize() / 2;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        double nearest = 1e9;
        for (const auto& p : dabs()) nearest = std::min(nearest, std::hypot(x + 0.5 - p.x, y + 0.5 - p.y));
        const uint8_t value = alpha[size_t(y) * kWidth + size_t(x)];
        if (x >= 100 || nearest > radius + 1) {
          wrong += std::abs(value - kept) > 2;
        } else if (nearest < 0.8 * radius - 1.5) {
          wrong += value > 2;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  std::shared_ptr<oZMaskSmartBrush> brush_;
};

TEST_P(SmartBrushTest, AStrokeAlongABorderMasksOnlyTheSeedSideInsideItsDabs) {
  EXPECT_STREQ(brush_->fragmentFunction(),
               GetParam() ? "mask_smart_brush_fragment_shader" : "mask_smart_brush_fragment_shader_basic");
  ASSERT_EQ(brush_->renderTarget()->size(), (plat::Size{kWidth, kHeight}));
  EXPECT_NEAR(brush_->mPointSize(), 40, 0.01) << "40 points at zoom 1 on a canvas the layer's size";
  drag(stroke());
  tick(3);
  EXPECT_TRUE(brush_->mLastActionCommited());
  EXPECT_EQ(history()->undoHead(), 1);
  expectBorderRespected(layerAlpha(), 255);
  EXPECT_EQ(targetAlpha(), reference([](int, int) { return true; }, 255, 255)) << "reset after the commit";
  EXPECT_TRUE(brush_->undo());
  EXPECT_EQ(layerAlpha(), reference([](int, int) { return true; }, 255, 255));
}

TEST_P(SmartBrushTest, RestoreModeRestoresTheSamePixels) {
  layer_->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 60 / 255.0f, 8);
  history()->setStartMask(layer_->image()->createDuplicate());
  oZAppData::getAppData()->setIsNegativeMask(true);
  drag(stroke());
  tick(3);
  // Restoring gives 60 + (1 - m) x 255: read back as the mask m.
  auto alpha = layerAlpha();
  for (auto& value : alpha) value = uint8_t(std::clamp(255 * (255 - value) / 195, 0, 255));
  expectBorderRespected(alpha, 255);
}

INSTANTIATE_TEST_SUITE_P(Variants, SmartBrushTest, ::testing::Values(false, true),
                         [](const auto& variant) { return variant.param ? "Full" : "Basic"; });

class SmartBrushStrokeTest : public SelectionToolFixture {
 protected:
  void SetUp() override {
    SelectionToolFixture::SetUp();
    makeLayer(border);
    settings()->setBrushSize(40);
    brush_ = std::make_shared<oZMaskSmartBrush>();
    useTool(brush_);
  }
  // A new brush in the view, as the mask page makes one, that has not ticked.
  void freshBrush() {
    brush_ = std::make_shared<oZMaskSmartBrush>();
    tool_ = brush_;
    tool_->setMCanvasSize({kWidth, kHeight});
    maskView_->setMaskTool(tool_);
  }
  // A whole stroke through the view with no tick between its touches.
  void strokeBetweenTicks(const std::vector<plat::Point>& points) {
    const int id = driver_->touchDown(points.front());
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
    for (size_t i = 1; i < points.size(); ++i) {
      driver_->touchMove(id, points[i]);
      driver_->advance(plat::ui::HeadlessDriver::kFrame);
    }
    driver_->touchUp(id);
  }
  void unmask() { layer_->image()->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, 8); }

  std::shared_ptr<oZMaskSmartBrush> brush_;
};

// A stroke is kept whatever the brush is doing when the finger comes down:
// before its first tick has made the target, while its dab size is remade,
// or while the stroke before it still waits for its commit. Each stroke is a
// step of its own, and all of it, drawn on one tick, masks exactly what it
// masks on a ready brush that draws each move on a tick of its own.
TEST_F(SmartBrushStrokeTest, AStrokeBegunBeforeTheBrushIsReadyIsKept) {
  std::vector<plat::Point> first, later;
  for (int y = 30; y <= 130; y += 10) {
    first.push_back({30, double(y)});
    later.push_back({90, double(140 - y)});
  }
  drag(later);
  tick(3);
  const auto laterAlone = layerAlpha();
  drag(first);
  tick(3);
  const auto both = layerAlpha();
  ASSERT_EQ(history()->undoHead(), 2);
  ASSERT_NE(laterAlone, both) << "the strokes mask apart";
  ASSERT_NE(laterAlone, reference([](int, int) { return true; }, 255, 255)) << "a stroke masks";
  unmask();

  struct Case {
    const char* what;
    std::function<void()> before;
    int steps;
  };
  const Case cases[] = {
      {"before the first tick", [this] { freshBrush(); }, 1},
      {"while the dab size is remade", [this] { brush_->maskParamsChanged(); }, 1},
      {"before the last stroke is in", [&] { strokeBetweenTicks(first); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int head = history()->undoHead();
    c.before();
    strokeBetweenTicks(later);
    tick();
    EXPECT_TRUE(brush_->mLastActionCommited());
    EXPECT_EQ(history()->undoHead(), head + c.steps);
    EXPECT_TRUE(layerAlpha() == (c.steps == 2 ? both : laterAlone)) << "the same pixels as on a ready brush";
    EXPECT_EQ(targetAlpha(), reference([](int, int) { return true; }, 255, 255)) << "reset after the commit";
    unmask();
  }
}

TEST_F(SmartBrushStrokeTest, ShortCancelledStrokesAndTapsCommitNothing) {
  drag({{60, 60}, {60, 70}, {60, 80}, {60, 90}}, false);
  tick(3);
  EXPECT_EQ(targetAlpha(), reference([](int, int) { return true; }, 255, 255)) << "wiped";
  EXPECT_EQ(history()->undoHead(), 0);
  tap({60, 60});
  tick(3);
  EXPECT_TRUE(brush_->mLastActionCommited());
  EXPECT_EQ(history()->undoHead(), 0);

  drag({{60, 40}, {60, 50}, {60, 60}, {60, 70}, {60, 80}, {60, 90}, {60, 100}}, false);
  tick(3);
  EXPECT_EQ(history()->undoHead(), 1) << "six dabs or more are kept";
}

TEST_F(SmartBrushStrokeTest, AZoomMidStrokeWaitsUntilItIsCommitted) {
  const auto target = brush_->renderTarget();
  const auto edges = brush_->edgeDensityMap();
  const int id = driver_->touchDown({60, 60});
  driver_->advance(plat::ui::HeadlessDriver::kFrame);
  tick();
  driver_->touchMove(id, {60, 70});
  tick();
  geometry_->setZoomInfo({2, {0, 0}});
  tick();
  EXPECT_EQ(brush_->renderTarget(), target) << "the painted target stays while the finger is down";
  driver_->touchUp(id);
  tick(3);
  EXPECT_EQ(history()->undoHead(), 1);
  tick();
  EXPECT_NE(brush_->renderTarget(), target) << "remade for the new zoom once the stroke is in";
  EXPECT_EQ(brush_->edgeDensityMap(), edges) << "the edge map is built once";
}

TEST_F(SmartBrushStrokeTest, OneColourModeRebuildsTheFootprintBeforeTheNextDab) {
  const auto dynamic = brush_->brushRadiusImage();
  settings()->setSmartBrushUseInitalColor(true);
  drag({{60, 40}, {60, 50}, {60, 60}});
  EXPECT_NE(brush_->brushRadiusImage(), dynamic);
  EXPECT_NEAR(brush_->threshold(), 110.0f / 255, 1e-6);
}

}  // namespace
