// Every frame shown while a stroke is painted on the middle of a stack is
// the picture a full composite of that stack gives, byte for byte: strokes
// of the paint pass (driven as the Tools page drives it) and of the mask
// page's brush (driven through its touch hooks and render tick), over layers
// in all 18 blend modes, translucent, fully transparent, placed smaller than
// the canvas, turned, hidden, casting shadows, under a mask, at several
// zooms. The strokes must show: frames that do not change while the pointer
// moves would hold nothing against the full composite.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "brushes/BrushTest.h"
#include "brushes/KPPaintFilter.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "core/KPFormatUtil.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPChangedRegion.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPProgramPrebuilder.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZMaskBrush.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

namespace {

using enginetest::Rgba;
using plat::Point;

constexpr int kSide = 96;
constexpr int kLayers = 20;
constexpr int kCurrent = kLayers / 2;
constexpr int kStrokes = 2;
constexpr int kMoves = 12;

class PaintingState : public KPCompositorEnvironment {
 public:
  std::shared_ptr<KPMetalImage> mask;
  std::shared_ptr<KPFilterProjector> filter;
  std::shared_ptr<KPMetalImage> maskTarget() const override { return mask; }
  bool maskTargetVaild() const override { return mask != nullptr; }
  std::shared_ptr<KPFilterProjector> currentFilter() const override { return filter; }
};

enum class Brush { kPaint, kMask };

struct Case {
  const char* name;
  Brush brush;
  oZBlendInfo current;  // the painted layer's placement
  float zoom;
  Point pan;
};

oZBlendInfo placement(double scale, double x, double y, float angle, float alpha, int mode) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {scale, scale};
  info.offset = {x, y};
  info.angle = angle;
  info.alpha = alpha;
  info.blendMode = mode;
  return info;
}

class PaintedFramesTest : public brushtest::BrushTest {
 protected:
  void SetUp() override {
    BrushTest::SetUp();
    // The editor state installs its own compositor environment when it is
    // made; the frames here read this test's instead.
    oZAppData::releaseSharedInstance();
    oZAppData::getAppData();
    KPCompositorEnvironment::setCurrent(state_);
    KPBrushPresetTables::paintPresets()[0].writeTo(*settings_);
    settings_->setPaintBrushSize(14);
    settings_->setPaintBrushColor(plat::graphics::Color{0.9, 0.2, 0.1, 1});
    // The mask brush commits its strokes as steps of an open session.
    oZCommon::setSessionFolder("session");
    std::filesystem::create_directories(oZCommon::getLibraryFolder(true));
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, kSide, kSide}; });
    KPMaskSettings::current()->setBrushSize(11);
  }
  void TearDown() override {
    maskBrush_.reset();
    if (const auto history = oZAppData::getAppData()->maskHistory()) {
      history->waitForWrites();
      history->resetHistory();
    }
    oZCommon::setSessionFolder("");
    oZAppData::shutDownSharedInstance();
    KPCompositorEnvironment::setCurrent(nullptr);
    BrushTest::TearDown();
  }

  // Layers in every mode, translucent above the first; every fifth placed
  // smaller than the canvas, every seventh turned, one hidden, one fully
  // transparent, two casting shadows.
  void makeStack(const oZBlendInfo& current) {
    stack_ = std::make_shared<KPLayerStack>();
    for (int i = 0; i < kLayers; ++i) {
      const bool opaque = i == 0;
      auto image = makeImage(kSide, kSide, [i, opaque](int x, int y) {
        const Rgba p = enginetest::patternPixel(x + 7 * i, y + 3 * i);
        return Rgba{p[0], p[1], p[2], opaque ? uint8_t(255) : uint8_t(60 + (p[3] + 13 * i) % 190)};
      });
      auto layer = KPLayer::initDummyWithImage(image, image);
      oZBlendInfo info = placement(1, 0, 0, 0, 0.85f, i % 18);
      if (i % 5 == 1) info = placement(0.45, 0.1 * (i % 3), 0.3, 0, 0.9f, i % 18);
      if (i % 7 == 3) info = placement(0.8, 0.05, 0.1, 0.35f, 0.8f, i % 18);
      if (i == 15) info.alpha = 0;
      if (i == kCurrent) info = current;
      layer->setBlendInfo(info);
      if (i == 6) layer->setHidden(true);
      if (i == 4 || i == 13) {
        auto params = std::make_shared<KPShadowParams>();
        params->setAlpha(150);
        layer->setShadowParams(params);
        layer->setShadowImage(makeImage(kSide, kSide, [i](int x, int y) {
          return Rgba{0, 0, 0, uint8_t((x * 5 + y * 3 + i) % 256)};
        }));
      }
      stack_->addLayer(layer);
    }
    stack_->setCurrentLayerIndex(kCurrent);
    stack_->updateBaseSize({kSide, kSide});
    oZAppData::getAppData()->setLayerStack(stack_);
  }

  std::unique_ptr<KPLayerVisualizer> visualizer(const Case& c, bool standIn) {
    auto made = std::make_unique<KPLayerVisualizer>(stack_, context_);
    made->setDrawsStandIn(standIn);
    made->updateVisibilityWithBaseSizeFameSizeZoomAndOffset({kSide, kSide}, {kSide, kSide}, c.zoom, c.pan);
    return made;
  }

  void startBrush(Brush brush) {
    if (brush == Brush::kPaint) {
      auto pass = KPFilterProjector::create<KPPaintFilter>();
      pass->setSettings(settings_);
      pass->setSeedSource([] { return 11u; });
      paint_ = pass;
      state_->filter = pass;
      // A mask over the painted layer: opaque on the left, fading to the
      // right, as the mask page leaves it.
      state_->mask = makeImage(kSide, kSide, [](int x, int) {
        return Rgba{255, 255, 255, uint8_t(255 - 2 * x)};
      });
      return;
    }
    const auto history = oZAppData::getAppData()->maskHistory();
    history->waitForWrites();
    history->resetHistory();
    history->setStartMask(stack_->getCurrentLayer()->image()->createDuplicate());
    maskBrush_ = std::make_shared<oZMaskBrush>();
    maskBrush_->setMCanvasSize({kSide, kSide});
    maskBrush_->runMetalTask();  // makes its target and tip
    state_->mask = maskBrush_->brushTarget();
  }

  // One point of a stroke, as the brush takes it before a frame; `type` 0
  // begins, 1 moves, 2 ends.
  void touch(Brush brush, Point layerPoint, int type) {
    if (brush == Brush::kPaint) {
      paint_->updateParams(plat::Value::dictionary({{"point", KPFormatUtil::arrayFromPoint(layerPoint)},
                                                    {"count", 1},
                                                    {"type", type},
                                                    {"paramID", ++paramID_}}));
      paint_->runMetalTaskNoDisplay();
      return;
    }
    if (type == 0) maskBrush_->touchesBeganAndTouches(layerPoint, 1);
    if (type == 1) maskBrush_->touchesMovedAndTouches(layerPoint, 1);
    if (type == 2) maskBrush_->touchesEndedAndTouches(layerPoint, 1);
    maskBrush_->runMetalTask();
  }

  // The fold of the newest committed stroke need not show the same bytes as
  // the stroke drawn over the layer: the next frame must draw its rectangle.
  void expectCommitShown() {
    auto& changes = KPChangedRegion::currentLayer();
    const auto shown = changes.take();
    ASSERT_FALSE(paint_->undoList().empty());
    const plat::Rect folded = paint_->undoList().back().rect;
    const plat::Size target = paint_->renderTarget()->size();
    const plat::Rect foldedFractions{folded.origin.x / target.width, folded.origin.y / target.height,
                                     folded.size.width / target.width, folded.size.height / target.height};
    ASSERT_TRUE(shown.has_value()) << "the commit did not say where it changed the picture";
    EXPECT_TRUE(shown->minX() <= foldedFractions.minX() && shown->minY() <= foldedFractions.minY() &&
                shown->maxX() >= foldedFractions.maxX() && shown->maxY() >= foldedFractions.maxY())
        << "the commit's rectangle is not shown whole";
    changes.addRect(*shown);
  }

  std::shared_ptr<PaintingState> state_ = std::make_shared<PaintingState>();
  std::shared_ptr<KPLayerStack> stack_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<KPPaintFilter> paint_;
  std::shared_ptr<oZMaskBrush> maskBrush_;
  int paramID_ = 0;
};

// Where two pictures first differ, for the failure message.
std::string firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i])
      return "pixel (" + std::to_string(i / 4 % kSide) + ", " + std::to_string(i / 4 / kSide) + ") channel " +
             std::to_string(i % 4) + ": " + std::to_string(got[i]) + " against " + std::to_string(want[i]);
  return got.size() == want.size() ? "none" : "sizes differ";
}

}  // namespace

TEST_F(PaintedFramesTest, EveryFrameOfAStrokeIsTheFullComposite) {
  const std::vector<Case> cases{
      {"paint, whole canvas", Brush::kPaint, placement(1, 0, 0, 0, 0.9f, 10), 1, {0, 0}},
      {"paint, placed and turned, zoomed",
       Brush::kPaint,
       placement(0.6, 0.15, 0.1, 0.4f, 0.75f, 3),
       1.7f,
       {9, -6}},
      {"mask, placed and turned", Brush::kMask, placement(0.7, 0.2, 0.05, -0.3f, 1, 14), 1, {0, 0}},
      {"mask, zoomed and panned", Brush::kMask, placement(1, 0, 0, 0, 0.8f, 0), 2.3f, {-20, 14}},
  };
  // One case; a frame that differs ends it and the next case runs.
  const auto paintCase = [this](const Case& c) {
    makeStack(c.current);
    startBrush(c.brush);
    // The editor's view draws each shape's own program once it is built; the
    // full composite it is held against always draws with it.
    auto shown = visualizer(c, true);
    auto full = visualizer(c, false);
    shown->getFlattenVisibleImageOnePass();
    finishGpuWork();
    KPProgramPrebuilder::shared().waitUntilIdle();
    int frames = 0, partial = 0;
    for (int stroke = 0; stroke < kStrokes; ++stroke) {
      std::vector<uint8_t> last = pixels(shown->getFlattenVisibleImageOnePass());
      int changed = 0;
      for (int point = 0; point <= kMoves + 1; ++point) {
        const double t = double(point) / (kMoves + 1);
        // Around the layer's middle, drawn in so that it stays in view.
        const double inView = std::min(1.0, 0.8 / c.zoom);
        const Point at{0.5 + inView * (0.7 * t - 0.35),
                       0.5 + inView * (0.25 * stroke - 0.3 + 0.3 * std::sin(3 * t))};
        touch(c.brush, at, point == 0 ? 0 : point == kMoves + 1 ? 2 : 1);
        const auto got = pixels(shown->getFlattenVisibleImageOnePass());
        partial += shown->lastCompositeDrewPart() ? 1 : 0;
        // The mask brush's commit changes what the canvas shows only around
        // the stroke (the first one also makes the layer's half-size copy,
        // new everywhere).
        if (c.brush == Brush::kMask && stroke > 0 && point == kMoves + 1) {
          EXPECT_TRUE(shown->lastCompositeDrewPart()) << "the commit's frame drew all";
        }
        KPChangedRegion::currentLayer().addEverything();
        const auto want = pixels(full->getFlattenVisibleImageOnePass());
        ASSERT_TRUE(got == want) << "stroke " << stroke << ", point " << point << ": first difference at "
                                 << firstDifference(got, want);
        if (point >= 1 && point <= kMoves && got != last) ++changed;
        last = got;
        ++frames;
      }
      // The paint pass's queued commit of the stroke.
      while (plat::RunLoop::main().runPending() > 0) {
      }
      if (c.brush == Brush::kPaint) expectCommitShown();
      // A segment is drawn once the point after it is known, so the first
      // move may show nothing yet; every later one shows.
      EXPECT_GE(changed, kMoves - 1) << "stroke " << stroke << " showed in too few frames";
    }
    EXPECT_EQ(frames, kStrokes * (kMoves + 2));
    // The paint pass tells every change it shows, its commit's included, and
    // that a turn drew nothing; the mask brush all but the frames after a
    // stroke's first touch, its end and its commit.
    EXPECT_GE(partial, frames - (c.brush == Brush::kPaint ? 0 : 3 * kStrokes));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    paintCase(c);
    state_->filter = nullptr;
    state_->mask = nullptr;
    paint_ = nullptr;
    maskBrush_ = nullptr;
  }
}
