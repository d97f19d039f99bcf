// The Paint, Effect and Clone passes driven by dictionaries as the tools page
// hands them over: undo, redo and the bake give back exactly what was
// committed; a second finger loses no paint; the touch count stays at 0 or
// above; the clone samples where its geometry says.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "brushes/BrushTest.h"
#include "brushes/KPBezierPainter.h"
#include "brushes/KPCloneFilter.h"
#include "brushes/KPPaintFilter.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "core/KPFormatUtil.h"
#include "document/oZBlendInfo.h"
#include "platform/foundation/RunLoop.h"

namespace {

using brushtest::Rgba;
using plat::Point;

enum Type : int { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3 };

// Dictionaries in the form of the paint view or of the clone view.
struct Keys {
  bool clone = false;
  plat::Value touch(Point p, int type, int count, int id, Point source = {}, Point delta = {},
                    bool flipH = false) const {
    if (!clone) {
      return plat::Value::dictionary(
          {{"point", KPFormatUtil::arrayFromPoint(p)}, {"count", count}, {"type", type}, {"paramID", id}});
    }
    return plat::Value::dictionary({{"brushPoint", KPFormatUtil::arrayFromPoint(p)},
                                    {"brushCount", count},
                                    {"brushType", type},
                                    {"clonePoint", KPFormatUtil::arrayFromPoint(source)},
                                    {"cloneDelta", KPFormatUtil::arrayFromPoint(delta)},
                                    {"cloneFlipH", flipH},
                                    {"paramID", id}});
  }
  plat::Value request(bool undo, int id) const {
    return plat::Value::dictionary(
        {{clone ? "brushUndo" : "undo", undo}, {clone ? "brushRedo" : "redo", !undo}, {"paramID", id}});
  }
};

class PaintFilterTest : public brushtest::BrushTest {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;

  void start(bool clone, const enginetest::PixelFunction& pixel = enginetest::patternPixel) {
    keys_.clone = clone;
    pass_ = clone ? KPFilterProjector::create<KPCloneFilter>() : KPFilterProjector::create<KPPaintFilter>();
    pass_->setSettings(settings_);
    pass_->setSeedSource([this] { return ++seed_; });
    layer_ = makeImage(kWidth, kHeight, pixel);
    screen_ = makeFilled(kWidth, kHeight, {0, 0, 0, 0});
    frame();
  }
  // One frame of the editor: the pass drawn over the screen.
  void frame() {
    pass_->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        layer_, oZBlendInfoMakeDefault(), {kWidth, kHeight}, {kWidth, kHeight}, {0, 0}, 1.0F, screen_);
  }
  void send(const plat::Value& params) {
    pass_->updateParams(params);
    pass_->runMetalTaskNoDisplay();
  }
  // The tools page's tick: the queued commit runs, then a frame.
  void tick() {
    while (plat::RunLoop::main().runPending() > 0) {
    }
    frame();
  }
  void touch(Point p, int type, int count = 1) {
    send(keys_.touch(p, type, count, ++id_, source_, delta_, flipH_));
  }
  // A stroke of `moves` moves from `from` by `step` each, then lifted.
  void stroke(Point from, Point step, int moves) {
    delta_ = {source_.x - from.x, source_.y - from.y};
    touch(from, kBegan);
    for (int i = 1; i <= moves; ++i) touch({from.x + i * step.x, from.y + i * step.y}, kMoved);
    touch({from.x + (moves + 1) * step.x, from.y + (moves + 1) * step.y}, kEnded);
    tick();
  }
  bool request(bool undo) {
    const size_t before = pass_->undoList().size();
    send(keys_.request(undo, ++id_));
    tick();
    return pass_->undoList().size() != before;
  }
  std::vector<uint8_t> absorber() { return pixels(pass_->absorberTarget()); }

  Keys keys_;
  std::shared_ptr<KPPaintFilter> pass_;
  std::shared_ptr<KPMetalImage> layer_;
  std::shared_ptr<KPMetalImage> screen_;
  uint32_t seed_ = 100;
  int id_ = 0;
  Point source_{0.3, 0.5};
  Point delta_;
  bool flipH_ = false;
};

// Brushes that read the colour under them (per-dab colour jitter, canvas
// picks, the canvas colour map) with the size changed between strokes:
// every undo, redo and the bake of the 21st stroke give back the absorber as
// it was committed at that point, byte for byte. With nothing kept every
// undo replays the strokes from the base, so the committed states are the
// full replay's; with regions kept they come back from the regions, also
// where the kept bytes run out (three strokes' regions) and undo replays.
TEST_F(PaintFilterTest, UndoRedoAndBakeGiveBackTheCommittedStates) {
  struct Brush {
    const char* name;
    std::function<void(oZFeatureSettingsStore&)> set;
    std::optional<size_t> keptBytes;
  };
  const auto effect = [](oZFeatureSettingsStore& s) { KPBrushPresetTables::effectPresets()[0].writeTo(s); };
  const std::vector<Brush> brushes{
      {"Effect PR1, nothing kept", effect, size_t{0}},
      {"canvas colour, one absorber kept",
       [](oZFeatureSettingsStore& s) {
         KPBrushPresetTables::paintPresets()[1].writeTo(s);
         s.setPaintUseCanvasAsPaintColor(true);
       },
       std::nullopt},
      {"Effect PR1, three regions kept", effect, size_t{3 * 256 * kHeight * 4}},
  };
  for (const auto& brush : brushes) {
    SCOPED_TRACE(brush.name);
    brush.set(*settings_);
    start(false);
    pass_->setKeptBytesLimit(brush.keptBytes);
    std::vector<std::vector<uint8_t>> states{absorber()};
    for (int i = 0; i < KPPaintFilter::kMaxUndoStrokes + 1; ++i) {
      settings_->setPaintBrushSize(float(8 + (i * 7) % 30));
      // Strokes cross one another, so each one's picks read the earlier ones.
      stroke({0.1 + 0.035 * i, 0.15 + 0.03 * (i % 9)}, {0.03, 0.02 * ((i % 3) - 1)}, 6);
      states.push_back(absorber());
    }
    ASSERT_EQ(pass_->undoList().size(), size_t(KPPaintFilter::kMaxUndoStrokes));
    ASSERT_NE(states[0], states[1]);
    EXPECT_EQ(pass_->keptBytes() > 0, brush.keptBytes != size_t{0});
    // After the bake, the first stroke stays: position 1 is the floor.
    size_t position = states.size() - 1;
    std::mt19937 random(7);
    for (int step = 0; step < 40; ++step) {
      const bool undo = random() % 3 != 0 || position == states.size() - 1;
      const bool acted = request(undo);
      if (undo) {
        EXPECT_EQ(acted, position > 1) << step;
        if (acted) --position;
      } else {
        EXPECT_EQ(acted, true) << step;
        ++position;
      }
      ASSERT_EQ(absorber(), states[position]) << "step " << step << " at " << position;
    }
    while (request(true)) --position;
    EXPECT_EQ(position, 1U);
    EXPECT_EQ(absorber(), states[1]);
    EXPECT_EQ(pixels(pass_->sourceImage()), states[1]);
  }
}

// A second finger ends the stroke in progress as a cancel does: its paint is
// committed and undoable; painting resumes at the next touch with none down.
TEST_F(PaintFilterTest, ASecondFingerLosesNoPaint) {
  settings_->setPaintBrushSize(12);
  for (const bool clone : {false, true}) {
    SCOPED_TRACE(clone ? "clone" : "paint");
    start(clone, [](int x, int y) { return Rgba{uint8_t(x), uint8_t(y), 200, 255}; });
    const auto before = absorber();
    delta_ = {0, 0.3};
    touch({0.2, 0.2}, kBegan);
    for (int i = 1; i <= 6; ++i) touch({0.2 + 0.05 * i, 0.2}, kMoved);
    touch({0.8, 0.8}, kBegan);  // second finger
    touch({0.5, 0.8}, kMoved, 2);
    touch({0.5, 0.8}, kEnded);
    touch({0.5, 0.8}, kEnded);
    tick();
    EXPECT_EQ(pass_->numberOfTouches(), 0);
    ASSERT_EQ(pass_->undoList().size(), 1U);
    const auto first = absorber();
    EXPECT_NE(first, before);
    stroke({0.2, 0.6}, {0.05, 0}, 6);
    ASSERT_EQ(pass_->undoList().size(), 2U);
    EXPECT_TRUE(request(true));
    EXPECT_EQ(absorber(), first);
  }
}

// An end or a cancel without a touch down leaves the count at 0, and the
// next stroke paints as the first would have.
TEST_F(PaintFilterTest, TheTouchCountStaysAtZeroOrAbove) {
  settings_->setPaintBrushSize(12);
  for (const int type : {kEnded, kCancelled}) {
    start(true, [](int x, int) { return Rgba{uint8_t(x), 40, 200, 255}; });
    touch({0.5, 0.5}, type);
    touch({0.5, 0.5}, type);
    EXPECT_EQ(pass_->numberOfTouches(), 0);
    stroke({0.6, 0.3}, {0.04, 0}, 6);
    EXPECT_EQ(pass_->numberOfTouches(), 0);
    EXPECT_EQ(pass_->undoList().size(), 1U) << type;
  }
}

// With the source at (0.3, 0.5) and a stroke begun at (0.6, 0.5), the dab
// at (0.7, 0.5) takes its pixels from (0.4, 0.5), or from (0.2, 0.5) with
// the horizontal flip. The layer's alpha never changes.
TEST_F(PaintFilterTest, TheCloneSamplesTheSourceGeometry) {
  settings_->setPaintBrushSize(10);
  KPBrushPresetTables::clonePresets()[0].writeTo(*settings_);
  const auto ramp = [](int x, int) { return Rgba{uint8_t(x * 255 / (kWidth - 1)), 90, 30, 180}; };
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "flipped" : "straight");
    start(true, ramp);
    flipH_ = flip;
    stroke({0.6, 0.5}, {0.02, 0}, 9);
    const auto after = absorber();
    const Rgba dab = at(after, kWidth, int(0.7 * kWidth), kHeight / 2);
    const double expected = (flip ? 0.2 : 0.4) * 255;
    EXPECT_NEAR(dab[0], expected, 4);
    for (size_t i = 3; i < after.size(); i += 4) ASSERT_EQ(after[i], 180) << i;
  }
}

// The brush scale follows the frame's zoom only between strokes: a zoom
// while the finger is down would change the stroke's dabs half-way.
TEST_F(PaintFilterTest, TheBrushScaleChangesOnlyBetweenStrokes) {
  settings_->setPaintBrushSize(12);
  start(false);
  const auto scaleAtZoom = [&](float zoom) {
    pass_->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        layer_, oZBlendInfoMakeDefault(), {kWidth, kHeight}, {kWidth, kHeight}, {0, 0}, zoom, screen_);
    return pass_->imagePainter()->pointSizeToScreenSize();
  };
  const float atOne = scaleAtZoom(1);
  touch({0.2, 0.5}, kBegan);
  touch({0.3, 0.5}, kMoved);
  EXPECT_EQ(scaleAtZoom(3), atOne) << "in the middle of a stroke";
  touch({0.4, 0.5}, kEnded);
  EXPECT_FLOAT_EQ(scaleAtZoom(3), atOne / 3);
  settings_->setPaintBrushSizeChangeWithZoom(false);
  EXPECT_FLOAT_EQ(scaleAtZoom(3), atOne / 2) << "a fixed size divides by 2";
}

// The commit rectangle: at least 256 pixels each way, kept inside the
// working target; the working target is the layer fitted to 4096.
TEST_F(PaintFilterTest, CommitRectanglesAndWorkingSizes) {
  EXPECT_EQ(KPPaintFilter::renderSizeForLayerSize({5000, 3000}), (plat::Size{4096, 2458}));
  EXPECT_EQ(KPPaintFilter::renderSizeForLayerSize({800, 600}), (plat::Size{800, 600}));
  const plat::Rect small = KPPaintFilter::commitRectForBounds({0.5, 0.5, 0.01, 0.01}, 10, 1, {1000, 1000});
  EXPECT_GE(small.size.width, 256);
  EXPECT_GE(small.size.height, 256);
  const plat::Rect edge = KPPaintFilter::commitRectForBounds({0.95, -0.1, 0.2, 0.3}, 10, 1, {1000, 800});
  EXPECT_EQ(edge.origin.y, 0);
  EXPECT_LE(edge.origin.x + edge.size.width, 1000);
  EXPECT_LE(edge.origin.y + edge.size.height, 800);
}

}  // namespace
