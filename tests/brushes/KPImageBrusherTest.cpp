/*
 * Checks the brush that paints an alpha mask: the coverage of a single tip, where dabs land along
 * a segment, and the stroke history. The tip tests call static functions and need no target. The
 * fixture's tests paint into one target image shared with the brusher, setting the brush before
 * each run of segments, and read the pixels back. For undo and redo, the history is stepped first,
 * then the target is refilled to its starting state and the remaining strokes are replayed.
 */
#include "brushes/KPImageBrusher.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrushTest.h"
#include "core/oZImage.h"
#include "features/KPSelectionSettings.h"
#include "gpu/KPMetalImage.h"

namespace {

using brushtest::BrushTest;

struct TipCase {
  const char* name;
  float smoothness;
  bool soft;
  float pointSize;
  float aspect;
  int centre;
  // Coverage at (64 + dx, 64) for dx = 20, 40, 63 (the last pixel inside).
  int at20;
  int at40;
  int at63;
};

// Softness lowers the pressure to a flat 7 with no falloff, while smoothness lowers both the
// pressure and the falloff. At smoothness 0.5 the centre is 131, halfway between 255 and 7, and at
// dx 63 it is 131 * (4096 - 3969) / 2048, about 8.
TEST(KPImageBrusherTipTest, CoverageFollowsSmoothnessSoftnessAndSize) {
  // R2 = 4096. Smoothness 0.5: flat up to d2 = 2048 (dx 45), linear to 0 at
  // the rim.
  const std::vector<TipCase> cases{
      {"hard", 0, false, 40, 1, 255, 255, 255, 255},
      {"smoothness 1", 1, false, 40, 1, 7, 6, 4, 0},
      {"smoothness 0.5", 0.5f, false, 40, 1, 131, 131, 131, 8},
      {"soft", 0, true, 40, 1, 7, 7, 7, 7},
      {"point size 2", 0, false, 2, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float pressure = KPImageBrusher::pressureForSmoothness(c.smoothness, c.soft);
    const auto tip = KPImageBrusher::tipImage(c.smoothness, pressure, c.pointSize, c.aspect);
    EXPECT_EQ(tip->getAlphaY(64, 64), c.centre);
    EXPECT_EQ(tip->getAlphaY(84, 64), c.at20);
    EXPECT_EQ(tip->getAlphaY(104, 64), c.at40);
    EXPECT_EQ(tip->getAlphaY(127, 64), c.at63);
    EXPECT_EQ(tip->getAlphaY(64, 0), 0);  // on the rim
    // Colour bytes are the complement of the coverage; a tip too small to
    // draw is transparent black.
    EXPECT_EQ(tip->getPixelY(64, 64)[0], c.pointSize > 2 ? 255 - c.centre : 0);
  }
}

TEST(KPImageBrusherTipTest, AnAspectOfTwoSqueezesTheEllipseToHalfItsWidth) {
  const auto tip = KPImageBrusher::tipImage(0, 1, 40, 2);
  // The bounds start inverted, so a blank tip would give a negative width and fail the checks
  // below.
  int left = 128;
  int right = -1;
  int top = 128;
  int bottom = -1;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (tip->getAlphaY(x, y) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Half the width is 64 / 2 = 32, so covered columns run from 64 - 31 = 33 to 64 + 31 = 95. The
  // half height stays 64, giving rows 1 to 127.
  EXPECT_EQ(right - left + 1, 63);  // the rim itself is excluded
  EXPECT_EQ(bottom - top + 1, 127);
  EXPECT_EQ(left, 33);
  EXPECT_EQ(top, 1);
}

class KPImageBrusherTest : public BrushTest {
 protected:
  void SetUp() override {
    BrushTest::SetUp();
    settings_->setPaintBrushSmoothness(0);
    settings_->setPaintBrushIsSoft(0);
    // The target starts with the brush's own colour at zero alpha, so painting shows up in alpha
    // alone.
    target_ = makeFilled(kSide, kSide, {200, 20, 30, 0});
    brusher_ = std::make_unique<KPImageBrusher>(nullptr, target_, settings_);
    brusher_->setCurrentColor({200, 20, 30, 255});
  }

  void brush(float smoothness, bool soft, float pointSize, float aspect) {
    settings_->setPaintBrushSmoothness(smoothness);
    settings_->setPaintBrushIsSoft(soft ? 1 : 0);
    brusher_->setBrushPointSizeAndAspect(pointSize, aspect);
  }

  // Needs at least two points, since the last two are indexed directly. Three points make one
  // plain segment and one ending segment; two make only the ending one.
  void stroke(std::vector<plat::Point> points) {
    for (size_t i = 1; i + 1 < points.size(); ++i) brusher_->strokeFromPointToPoint(points[i - 1], points[i]);
    brusher_->endStrokeFromPointToPoint(points[points.size() - 2], points.back());
  }

  // What the selection view does after an undo or redo.
  void rebuild() {
    target_->fillWithColorRedGreenBlueAlphaChannels(200 / 255.0f, 20 / 255.0f, 30 / 255.0f, 0, 15);
    brusher_->executeBrushCommand(brusher_->getBrushCommand());
  }

  static constexpr int kSide = 96;
  std::shared_ptr<KPSelectionSettings> settings_ = std::make_shared<KPSelectionSettings>();
  std::shared_ptr<KPMetalImage> target_;
  std::unique_ptr<KPImageBrusher> brusher_;
};

TEST_F(KPImageBrusherTest, UndoAfterStrokesOfDifferentSettingsGivesTheImageBeforeTheLast) {
  brush(0.2f, false, 20, 1);
  stroke({{10, 10}, {40, 12}, {70, 30}});
  brush(0.2f, true, 20, 1);  // softness alone differs
  stroke({{10, 50}, {50, 52}, {85, 60}});
  const auto beforeThird = pixels(target_);
  brush(0.2f, true, 20, 2);  // aspect alone differs
  brusher_->setIsErase(true);
  stroke({{5, 30}, {60, 40}, {90, 80}});
  // Erase is switched off before the replay, so the redo below can match only if the history kept
  // the mode with the stroke.
  brusher_->setIsErase(false);
  const auto afterThird = pixels(target_);
  // Without a visible third stroke, the undo and redo comparisons would prove nothing.
  ASSERT_GT(enginetest::maxDifference(beforeThird, afterThird), 0);

  ASSERT_TRUE(brusher_->getBrushCommand().undo());
  rebuild();
  EXPECT_EQ(pixels(target_), beforeThird);
  ASSERT_TRUE(brusher_->getBrushCommand().redo());
  rebuild();
  EXPECT_EQ(pixels(target_), afterThird);
}

TEST_F(KPImageBrusherTest, OnlyAlphaIsWrittenAndEraseTakesCoverageAway) {
  brush(0, false, 30, 1);
  stroke({{20, 48}, {50, 48}, {76, 48}});
  auto drawn = pixels(target_);
  EXPECT_EQ(at(drawn, kSide, 48, 48), (enginetest::Rgba{200, 20, 30, 255}));
  EXPECT_EQ(at(drawn, kSide, 48, 5)[3], 0);
  brusher_->setIsErase(true);
  stroke({{10, 48}, {50, 48}, {90, 48}});
  drawn = pixels(target_);
  // Erasing brings alpha back to 0 and leaves the colour bytes as they were.
  EXPECT_EQ(at(drawn, kSide, 48, 48), (enginetest::Rgba{200, 20, 30, 0}));
}

TEST_F(KPImageBrusherTest, DabsAboveTheLargestPointSizeAreDrawnWhole) {
  // 300 pixels is above llvmpipe's 255 and any limit of 256 or less.
  auto big = makeFilled(400, 400, {0, 0, 0, 0});
  KPImageBrusher brusher(nullptr, big, settings_);
  brusher.setBrushPointSizeAndAspect(300, 1);
  // A segment of zero length still draws one dab.
  brusher.strokeFromPointToPoint({200, 200}, {200, 200});
  const auto drawn = pixels(big);
  EXPECT_EQ(at(drawn, 400, 200, 200)[3], 255);
  // The dab's radius is 150, so 140 pixels out is covered and 160 is not.
  EXPECT_EQ(at(drawn, 400, 200 + 140, 200)[3], 255);
  EXPECT_EQ(at(drawn, 400, 200, 200 - 140)[3], 255);
  EXPECT_EQ(at(drawn, 400, 200 + 160, 200)[3], 0);
  EXPECT_EQ(at(drawn, 400, 200, 200 + 160)[3], 0);
}

TEST_F(KPImageBrusherTest, DabPlacementAlongASegment) {
  brush(0, false, 40, 1);  // step 2 pixels
  std::vector<float> points;
  brusher_->addPointsFromToPointOnArray({10.7, 20.2}, {11.5, 20.9}, points);
  // The segment is about 1.06 pixels long, shorter than the step, yet yields one dab, stored as an
  // x, y pair in the range -1 to 1 with y pointing up.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[0], 2 * 10.0f / kSide - 1);
  EXPECT_FLOAT_EQ(points[1], 2 * 75.0f / kSide - 1);  // 96 - 20.2, truncated
  points.clear();
  brusher_->addPointsFromToPointOnArray({0, 0}, {10, 0}, points);
  ASSERT_EQ(points.size(), 10u);  // five dabs, the end point excluded
  // The dabs sit at x = 0, 2, 4, 6 and 8, so index 8 holds the x of the fifth.
  EXPECT_FLOAT_EQ(points[8], 2 * 8.0f / kSide - 1);
}

TEST_F(KPImageBrusherTest, ClearAndCounting) {
  EXPECT_EQ(brusher_->getNumStrokes(), 0);
  brush(0, false, 20, 1);
  stroke({{10, 10}, {30, 10}, {50, 10}});
  // Three points count as two strokes, one for each segment.
  EXPECT_EQ(brusher_->getNumStrokes(), 2);
  brusher_->clearCanvas();
  // A clear is counted and undone like a stroke, which is why the undo below brings the painted
  // line back.
  EXPECT_EQ(brusher_->getNumStrokes(), 3);
  EXPECT_EQ(at(pixels(target_), kSide, 30, 10)[3], 0);
  // Replaying a history that ends with a clear draws nothing.
  rebuild();
  EXPECT_EQ(at(pixels(target_), kSide, 30, 10)[3], 0);
  ASSERT_TRUE(brusher_->getBrushCommand().undo());
  EXPECT_TRUE(brusher_->getBrushCommand().lastExecutionClearCanvas());
  rebuild();
  EXPECT_EQ(at(pixels(target_), kSide, 30, 10)[3], 255);
}

}  // namespace
