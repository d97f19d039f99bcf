// Every frame shown while a stroke is painted on the middle of a stack is
// the picture a full composite of that stack gives, byte for byte: strokes
// of the paint pass (driven as the Tools page drives it) and of a brush on
// the shared mask target, over layers in all 18 blend modes, translucent,
// placed smaller than the canvas, turned, hidden, casting shadows, at
// several zooms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brushes/BrushTest.h"
#include "brushes/KPBezierPainter.h"
#include "brushes/KPPaintFilter.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "core/KPFormatUtil.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPChangedRegion.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPProgramPrebuilder.h"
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
  bool drawsPart;  // whether frames are drawn over part of the last one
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
    KPCompositorEnvironment::setCurrent(state_);
    KPBrushPresetTables::paintPresets()[0].writeTo(*settings_);
    settings_->setPaintBrushSize(14);
    settings_->setPaintBrushColor(plat::graphics::Color{0.9, 0.2, 0.1, 1});
  }
  void TearDown() override {
    KPCompositorEnvironment::setCurrent(nullptr);
    BrushTest::TearDown();
  }

  // Layers in every mode, translucent above the first; every fifth placed
  // smaller than the canvas, every seventh turned, one hidden, two casting
  // shadows.
  void makeStack(const oZBlendInfo& current) {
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
      return;
    }
    // Mostly see-through, so that the dabs' added alpha shows the layer.
    state_->mask = makeFilled(kSide, kSide, {255, 255, 255, 70});
    maskPainter_ =
        std::make_unique<KPBezierPainter>(nullptr, KPBezierPainter::kBrushTypePaint, state_->mask, settings_);
    maskPainter_->setSeedSource([] { return 5u; });
    maskPainter_->setBrushSize(12);
    maskPainter_->setPointSizeToScreenSize(1);
    maskPainter_->setBrushTips({"brushPattern2.png"});
    maskPainter_->setPaintColor(plat::graphics::Color{0, 0, 0, 1});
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
    const Point pixel{layerPoint.x * kSide, layerPoint.y * kSide};
    if (type == 0) maskPainter_->paintStartAtPoint(pixel);
    if (type == 1) maskPainter_->paintMoveToPoint(pixel);
    if (type == 2) maskPainter_->paintEndAtPoint(pixel);
    // As the mask brush reports its dabs, grown by what sampling reads.
    if (const auto drawn = maskPainter_->takeDrawnBounds())
      KPChangedRegion::currentLayer().addRect(drawn->insetBy(-2.0 / kSide, -2.0 / kSide));
    if (type == 2) KPChangedRegion::currentLayer().addEverything();
  }

  std::shared_ptr<PaintingState> state_ = std::make_shared<PaintingState>();
  std::shared_ptr<KPLayerStack> stack_ = std::make_shared<KPLayerStack>();
  std::shared_ptr<KPPaintFilter> paint_;
  std::unique_ptr<KPBezierPainter> maskPainter_;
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
      {"paint, whole canvas", Brush::kPaint, placement(1, 0, 0, 0, 0.9f, 10), 1, {0, 0}, true},
      {"paint, placed and turned, zoomed",
       Brush::kPaint,
       placement(0.6, 0.15, 0.1, 0.4f, 0.75f, 3),
       1.7f,
       {9, -6}},
      {"mask, placed and turned", Brush::kMask, placement(0.7, 0.2, 0.05, -0.3f, 1, 14), 1, {0, 0}, true},
      {"mask, zoomed and panned", Brush::kMask, placement(1, 0, 0, 0, 0.8f, 0), 2.3f, {-20, 14}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stack_ = std::make_shared<KPLayerStack>();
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
      for (int point = 0; point <= kMoves + 1; ++point) {
        const double t = double(point) / (kMoves + 1);
        const Point at{0.15 + 0.7 * t, 0.2 + 0.25 * stroke + 0.3 * std::sin(3 * t)};
        touch(c.brush, at, point == 0 ? 0 : point == kMoves + 1 ? 2 : 1);
        const auto got = pixels(shown->getFlattenVisibleImageOnePass());
        partial += shown->lastCompositeDrewPart() ? 1 : 0;
        KPChangedRegion::currentLayer().addEverything();
        const auto want = pixels(full->getFlattenVisibleImageOnePass());
        ASSERT_EQ(got, want) << "stroke " << stroke << ", point " << point << ": first difference at "
                             << firstDifference(got, want);
        ++frames;
      }
      // The paint pass's queued commit of the stroke.
      while (plat::RunLoop::main().runPending() > 0) {
      }
    }
    EXPECT_EQ(frames, kStrokes * (kMoves + 2));
    // All but the frames after a stroke's first touch, its end and its commit.
    if (c.drawsPart) {
      EXPECT_GE(partial, frames - 3 * kStrokes);
    }
    state_->filter = nullptr;
    state_->mask = nullptr;
    paint_ = nullptr;
    maskPainter_ = nullptr;
  }
}
