#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushTest.h"
#include "brushes/KPBezierPainter.h"
#include "brushes/KPPainterStroke.h"
#include "support/SourceTree.h"

namespace {

using brushtest::BrushTest;
using brushtest::Rgba;

constexpr int kSide = 256;

struct DabCentre {
  double x, y;
};

DabCentre centreOf(const BezierDabInstance& dab) {
  return {(dab.transform[12] + 1) / 2 * kSide, (1 - dab.transform[13]) / 2 * kSide};
}

// A stroke that curls inwards across the target.
std::vector<plat::Point> spiral(int count) {
  std::vector<plat::Point> points;
  for (int i = 0; i < count; ++i) {
    const double angle = i * 0.35;
    const double radius = 110 - i * 1.2;
    points.push_back({128 + radius * std::cos(angle), 128 + radius * std::sin(angle)});
  }
  return points;
}

std::vector<plat::Point> straight(int count, double step) {
  std::vector<plat::Point> points;
  for (int i = 0; i < count; ++i) points.push_back({10 + i * step, 100});
  return points;
}

class BezierPainterTest : public BrushTest {
 protected:
  std::unique_ptr<KPBezierPainter> makePainter(const std::shared_ptr<KPMetalImage>& target,
                                               int32_t type = KPBezierPainter::kBrushTypePaint) {
    auto painter = std::make_unique<KPBezierPainter>(nullptr, type, target, settings_);
    painter->setSeedSource([] { return 12345u; });
    painter->setDrawnDabsObserver([this](std::span<const BezierDabInstance> dabs) {
      drawn_.insert(drawn_.end(), dabs.begin(), dabs.end());
    });
    painter->setBrushSize(10);
    painter->setPointSizeToScreenSize(1.5f);
    painter->setCanvasPickInterval(0);
    painter->setBrushTips({"brushPattern1.png"});
    painter->setPaintColor(plat::graphics::Color{0.8, 0.2, 0.1, 1});
    return painter;
  }

  static void paint(KPBezierPainter& painter, const std::vector<plat::Point>& points) {
    painter.paintStartAtPoint(points.front());
    for (size_t i = 1; i + 1 < points.size(); ++i) painter.paintMoveToPoint(points[i]);
    painter.paintEndAtPoint(points.back());
  }

  std::vector<BezierDabInstance> drawn_;
};

std::string describe(const std::vector<BezierDabInstance>& dabs) {
  std::ostringstream out;
  out.precision(9);
  for (const auto& dab : dabs) {
    out << "opacity " << dab.opacity << " tip " << dab.tipIndex << " color";
    for (float c : dab.color) out << ' ' << c;
    out << " pick " << dab.pickOffsetX << ' ' << dab.pickOffsetY << " transform";
    for (float m : dab.transform) out << ' ' << m;
    out << '\n';
  }
  return out.str();
}

// The dab records of seeded scripted strokes, one section per kind of
// jitter, are fixed: a change of any draw, its order or its precision shows.
TEST_F(BezierPainterTest, RecordsOfSeededStrokesMatchTheGolden) {
  struct Case {
    const char* name;
    std::function<void(KPBezierPainter&)> setUp;
  };
  const std::vector<Case> cases = {
      {"jitters",
       [](KPBezierPainter& p) {
         p.setAngleJitter(0.5f);
         p.setSizeJitter(0.4f);
         p.setColorShadeJitter(0.3f);
         p.setHueJitter(0.3f);
         p.setBrushTips({"brushPattern1", "brushPattern9.png", "brushPattern30"});
       }},
      {"scatter", [](KPBezierPainter& p) { p.setScatter(0.5f); }},
      {"dotted", [](KPBezierPainter& p) { p.setDottedLineInterval(5); }},
      {"follow-flow",
       [](KPBezierPainter& p) {
         p.setFollowFlowAngle(true);
         p.updateBrush(2);
       }},
  };
  settings_->setPaintBrushTailLength(0.5f);
  std::string text;
  for (const auto& c : cases) {
    auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
    auto painter = makePainter(target);
    // Dabs about 10 pixels apart keep the golden small.
    painter->setPaintBrushSpacing(0.5f);
    c.setUp(*painter);
    drawn_.clear();
    paint(*painter, spiral(40));
    ASSERT_FALSE(drawn_.empty()) << c.name;
    text += std::string("# ") + c.name + "\n" + describe(drawn_);
  }
  const auto golden = testsupport::sourcePath("tests/brushes/golden/seeded_strokes.txt");
  if (std::getenv("VORANDEL_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str());
}

// Stroke input: one segment between each two points, drawn once the point
// after it is known, the last at the end; dabs run from the first point to
// the end point and no further.
TEST_F(BezierPainterTest, SegmentsFollowThePointCountAndReachTheEnd) {
  for (const int moves : {1, 2, 3, 4, 7, 10}) {  // points after the start, the end point included
    auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
    auto painter = makePainter(target);
    drawn_.clear();
    const auto points = straight(moves + 1, 12);
    painter->paintStartAtPoint(points.front());
    for (int i = 1; i < moves; ++i) {
      painter->paintMoveToPoint(points[size_t(i)]);
      EXPECT_EQ(painter->strokeCount(), i - 1) << moves << " moves, after move " << i;
    }
    painter->paintEndAtPoint(points.back());
    EXPECT_EQ(painter->strokeCount(), moves) << moves;
    ASSERT_FALSE(drawn_.empty()) << moves;
    double last = 0;
    for (const auto& dab : drawn_) last = std::max(last, centreOf(dab).x);
    EXPECT_NEAR(last, points.back().x, 0.5) << moves;
  }
}

// A zig-zag's every corner is on the stroke: some dab lies within a pixel of
// each point.
TEST_F(BezierPainterTest, AZigZagPassesThroughEveryPoint) {
  auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
  auto painter = makePainter(target);
  std::vector<plat::Point> points;
  for (int i = 0; i < 30; ++i) points.push_back({10 + i * 8.0, i % 2 ? 60.0 : 200.0});
  paint(*painter, points);
  for (const auto& point : points) {
    double nearest = 1e9;
    for (const auto& dab : drawn_) {
      const DabCentre c = centreOf(dab);
      nearest = std::min(nearest, std::hypot(c.x - point.x, c.y - point.y));
    }
    EXPECT_LE(nearest, 1.0) << point.x << ", " << point.y;
  }
}

// The first dab lies on the first point; later ones one spacing apart along
// a straight run (their centres are whole pixels); sizes and spacings keep
// their floors.
TEST_F(BezierPainterTest, DabsStartOnTheFirstPointAndKeepTheSpacing) {
  struct Case {
    float brushSize;
    float spacing;
    float pointSize;
    float minDistance;
  };
  for (const Case c :
       {Case{2, 0, 6, 0.2f}, Case{40, 0, 60, 1}, Case{40, 0.5f, 60, 41}, Case{1200, 0, 1800, 30}}) {
    auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
    auto painter = makePainter(target);
    painter->setBrushSize(c.brushSize);
    painter->setPaintBrushSpacing(c.spacing);
    drawn_.clear();
    paint(*painter, straight(14, 15));
    ASSERT_FALSE(drawn_.empty());
    EXPECT_FLOAT_EQ(painter->pointSize(), c.pointSize);
    EXPECT_FLOAT_EQ(painter->minCurveDistance(), c.minDistance);
    EXPECT_NEAR(centreOf(drawn_.front()).x, 10, 1e-3);
    EXPECT_NEAR(centreOf(drawn_.front()).y, 100, 1e-3);
    for (size_t i = 1; i < drawn_.size(); ++i) {
      const double gap = centreOf(drawn_[i]).x - centreOf(drawn_[i - 1]).x;
      EXPECT_NEAR(gap, c.minDistance, 1.0 + 1e-3) << i;
    }
  }
}

// Dotted runs: with an interval of 5, positions 1 to 4 are drawn, 5 to 9
// are not, 10 to 14 are; follow-flow draws nothing at the first position.
TEST_F(BezierPainterTest, DottedGapsAndTheFollowFlowStartLeaveNoDabs) {
  auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
  auto dotted = makePainter(target);
  dotted->setDottedLineInterval(5);
  drawn_.clear();
  paint(*dotted, straight(14, 15));
  int64_t expected = 0;
  for (int64_t k = 1; k <= dotted->plotAttemptCount(); ++k) expected += (k / 5) % 2 == 0;
  EXPECT_EQ(static_cast<int64_t>(drawn_.size()), expected);
  EXPECT_GT(dotted->plotAttemptCount(), 15);

  auto flowing = makePainter(target);
  flowing->setFollowFlowAngle(true);
  drawn_.clear();
  paint(*flowing, straight(14, 15));
  EXPECT_EQ(static_cast<int64_t>(drawn_.size()), flowing->plotAttemptCount() - 1);
  // Travelling right turns the dabs by nothing.
  EXPECT_NEAR(drawn_.back().transform[1], 0, 1e-6);
}

// In explicit mode the 2049th pending record doubles the record store, and
// everything pending is drawn at once.
TEST_F(BezierPainterTest, ThePendingRecordStoreGrowsByDoubling) {
  auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
  auto painter = makePainter(target);
  painter->setExpliciteApplyStroke(true);
  painter->setBrushSize(2);
  paint(*painter, spiral(20));
  const size_t pending = painter->pendingDabs().size();
  ASSERT_GT(pending, 2048u);
  size_t capacity = 2048;
  while (capacity < pending) capacity *= 2;
  EXPECT_EQ(static_cast<size_t>(painter->numVerticesWatermark()), capacity);
  drawn_.clear();
  painter->applyStroke();
  EXPECT_EQ(drawn_.size(), pending);
  EXPECT_TRUE(painter->pendingDabs().empty());
  // The stroke's first dab sits on its first point.
  const auto after = pixels(target);
  EXPECT_GT(after[(128 * kSide + 238) * 4 + 3], 0);
}

struct ReplayCase {
  const char* name;
  int leftInWindow;
  bool changePressure;
  std::function<void(KPBezierPainter&)> setUp;
};

// A recorded stroke replayed onto a copy of its starting image gives the
// same pixels and the same dab records: its seed, parameters, the store's
// pressure and tail, the zoom and the tip images are in the record, its end
// point is fed once, and in explicit mode pending dabs are drawn before a
// canvas pick reads the canvas.
TEST_F(BezierPainterTest, ReplayOntoTheStartingImageIsExact) {
  const std::vector<ReplayCase> cases = {
      {"jitters", 1, false,
       [](KPBezierPainter& p) {
         p.setAngleJitter(0.3f);
         p.setSizeJitter(0.5f);
         p.setHueJitter(0.2f);
         p.setColorShadeJitter(0.2f);
         p.setBrushTips({"brushPattern1", "brushPattern5", "brushPattern40"});
       }},
      {"follow-flow", 2, true,
       [](KPBezierPainter& p) {
         p.setFollowFlowAngle(true);
         p.updateBrush(3);
         p.setBrushTips({"brushPattern12"});
       }},
      {"canvas-pick", 3, false, [](KPBezierPainter& p) { p.setCanvasPickInterval(2); }},
      {"scatter-dotted-pressure", 3, true,
       [](KPBezierPainter& p) {
         p.setScatter(0.3f);
         p.setDottedLineInterval(4);
         p.setBrushTips({"brushPattern22", "brushPattern23"});
       }},
      {"erase-tail", 2, true, [](KPBezierPainter& p) { p.setEraseMode(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_->setPaintBrushPressure(0.7f);
    settings_->setPaintBrushTailLength(0.4f);
    const auto start = makeImage(kSide, kSide, enginetest::patternPixel);
    auto live = start->createDuplicate();
    auto painter = makePainter(live);
    painter->setEnableRecording(true);
    c.setUp(*painter);
    // Points after the start: three per segment after the first four, and
    // the case's points left waiting in the window.
    const auto points = spiral(1 + 4 + 3 * 6 + (c.leftInWindow - 1));
    drawn_.clear();
    paint(*painter, points);
    const auto livePixels = pixels(live);
    const auto liveDabs = drawn_;
    const auto stroke = painter->getRecordedStroke();
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->getMovePoints().back().x, points.back().x);

    if (c.changePressure) {
      settings_->setPaintBrushPressure(0.2f);
      settings_->setPaintBrushTailLength(1);
    }
    painter->setBrushSize(3);
    painter->setScatter(0);
    painter->updateBrush(1);
    auto replayed = start->createDuplicate();
    painter->setTarget(replayed);
    painter->setSeedSource([] { return 999u; });
    drawn_.clear();
    painter->replayStroke(*stroke);
    ASSERT_EQ(drawn_.size(), liveDabs.size());
    for (size_t i = 0; i < drawn_.size(); ++i) ASSERT_EQ(describe({drawn_[i]}), describe({liveDabs[i]})) << i;
    EXPECT_TRUE(pixels(replayed) == livePixels);
    // The painter's own parameters and modes are back.
    EXPECT_EQ(painter->brushSize(), 3);
    EXPECT_EQ(painter->zoomScale(), 1);
    EXPECT_TRUE(painter->enableRecording());
    EXPECT_FALSE(painter->expliciteApplyStroke());
  }
}

// A tip name without an image is left out; with none left the painter
// falls back to the first built-in tip.
TEST_F(BezierPainterTest, TipsWithoutImagesAreLeftOut) {
  struct Case {
    std::vector<std::string> tips;
    bool draws;
  };
  for (const auto& c :
       {Case{{"brushPattern99", "brushPattern3"}, true}, Case{{"6F9619FF-8B86-D011-B42D-00CF4FC964FF"}, true},
        Case{{"../brushPattern1", "brushPattern0"}, true}}) {
    auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 0, 0}; });
    auto painter = makePainter(target);
    painter->setBrushTips(c.tips);
    drawn_.clear();
    paint(*painter, straight(8, 15));
    ASSERT_FALSE(drawn_.empty());
    for (const auto& dab : drawn_) EXPECT_EQ(dab.tipIndex, 0);
    EXPECT_EQ(painter->brushImages().size(), 1u);
    EXPECT_GT(pixels(target)[(100 * kSide + 40) * 4 + 3], 0);
  }
}

// A canvas pick copies the canvas's colour into the tips and keeps their
// shape: painting picked red onto a red canvas without alpha draws alpha.
TEST_F(BezierPainterTest, CanvasPicksWriteColourOnly) {
  auto target = makeImage(kSide, kSide, [](int, int) { return Rgba{255, 0, 0, 0}; });
  auto painter = makePainter(target);
  painter->setCanvasPickInterval(1);
  painter->setBrushIsSmudge(true);
  settings_->setPaintBrushPressure(1);
  paint(*painter, straight(8, 15));
  const auto after = pixels(target);
  const size_t centre = (100 * kSide + 40) * 4;
  EXPECT_EQ(after[centre + 0], 255);
  EXPECT_GT(after[centre + 3], 200);
}

// The smudge type reads a snapshot of its target and the clone type its
// source, both through fragment texture 5, without misuse reports.
TEST_F(BezierPainterTest, SmudgeAndCloneDrawThroughTheirCanvas) {
  auto source = makeImage(kSide, kSide, [](int, int) { return Rgba{0, 0, 255, 255}; });
  for (const int32_t type : {KPBezierPainter::kBrushTypeSmudge, KPBezierPainter::kBrushTypeClone}) {
    auto target = makeImage(kSide, kSide, [](int x, int) { return Rgba{uint8_t(x), 0, 0, 0}; });
    auto painter = std::make_unique<KPBezierPainter>(source, type, target, settings_);
    painter->setBrushSize(20);
    painter->setPointSizeToScreenSize(1);
    painter->setBrushTips({"brushPattern1"});
    paint(*painter, straight(8, 15));
    const auto after = pixels(target);
    const size_t centre = (100 * kSide + 40) * 4;
    EXPECT_GT(after[centre + 3], 0) << type;
    if (type == KPBezierPainter::kBrushTypeClone) {
      EXPECT_GT(after[centre + 2], 200);
    }
  }
}

}  // namespace
