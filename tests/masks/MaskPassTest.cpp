// The mask passes against per-pixel formulas on small images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "masks/KPClipUp.h"
#include "masks/KPMaskMerger.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskExtractor.h"
#include "masks/oZMaskMerger.h"
#include "masks/oZMaskProjector.h"
#include "support/EditorStateTest.h"
#include "support/Placement.h"

namespace {

using namespace masktest;

using MaskPassTest = EditorStateTest;

// Stays between 40 and 239, so no layer pixel is fully transparent or opaque and both erasing and
// restoring have room to change it.
uint8_t layerAlpha(int x, int y) {
  return uint8_t(40 + (x * 23 + y * 11) % 200);
}
// Spreads over the whole byte range, with steps in x and y that make neighbouring pixels differ.
uint8_t maskAlpha(int x, int y) {
  return uint8_t((x * 41 + y * 67) % 256);
}

TEST_F(MaskPassTest, ExtractionTargetsKeepTheAspectWithin1024) {
  struct Case {
    plat::Rect pixels;
    plat::Size expected;
  };
  // 2000 x 500 is scaled by 1024 / 2000 to 1024 x 256, and 500 x 3000 by 1024 / 3000 to 170.67,
  // rounded to 171. 300 x 800 fits and is not enlarged. A width of 0.4 is raised to one pixel,
  // while an empty side makes the whole target empty.
  for (const auto& c : std::vector<Case>{{{0, 0, 2000, 500}, {1024, 256}},
                                         {{0, 0, 300, 800}, {300, 800}},
                                         {{5, 5, 500, 3000}, {171, 1024}},
                                         {{0, 0, 0.4, 10}, {1, 10}},
                                         {{0, 0, 0, 10}, {0, 0}}}) {
    EXPECT_EQ(oZMaskExtractor::targetSizeForRect(c.pixels, 1024), c.expected)
        << c.pixels.size.width << " x " << c.pixels.size.height;
  }
}

TEST_F(MaskPassTest, ExtractionCutsTheRectangleOutAtItsOwnResolution) {
  const auto source = makeAlpha(40, 20, maskAlpha);
  oZMaskExtractor extractor;
  const auto snapshot = extractor.getExtractedMaskFromInsideRect(source, {0.25, 0.5, 0.5, 0.25});
  ASSERT_TRUE(snapshot);
  // On 40 x 20 pixels the rectangle starts at (10, 10) and measures 20 x 5. One snapshot pixel per
  // source pixel means the values can be compared exactly, the far corner (19, 4) with source
  // pixel (29, 14).
  ASSERT_EQ(snapshot->size(), (plat::Size{20, 5}));
  for (auto [x, y] : {std::pair{0, 0}, {19, 4}, {7, 2}}) {
    EXPECT_EQ(snapshot->getPixelY(x, y)[3], maskAlpha(10 + x, 10 + y)) << x << "," << y;
  }
}

// Resulting alpha for each mode against a × m and min(1, a + 1 − m).
TEST_F(MaskPassTest, MergerMultipliesOrRestoresAndRebuildsOnlyOnAModeChange) {
  oZMaskMerger merger;
  // A baseline, so that pipelines built by the constructor do not count.
  const int buildsAtStart = merger.pipelineBuilds();
  const auto mask = makeAlpha(16, 8, maskAlpha);
  // The order matters for the build count: erase, restore, restore, erase changes mode twice, and
  // the repeated restore must reuse its pipeline.
  for (bool negative : {false, true, true, false}) {
    const auto layer = makeAlpha(16, 8, layerAlpha);
    merger.mergeMaskOnTargetIsNegative(mask, layer, negative);
    const auto alpha = alphaOf(layer);
    int worst = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const double a = layerAlpha(x, y) / 255.0, m = maskAlpha(x, y) / 255.0;
        // At (1, 0) the layer has 63 and the mask 41. Erasing gives 63 * 41 / 255, about 10;
        // restoring gives 63 + 255 - 41 = 277, capped at 255.
        const double expected = negative ? std::min(1.0, a + 1 - m) : a * m;
        worst = std::max(worst, std::abs(int(alpha[size_t(y * 16 + x)]) - int(std::lround(expected * 255))));
      }
    }
    EXPECT_LE(worst, 1) << (negative ? "restore" : "erase");
    EXPECT_EQ(pixelAt(layer, 3, 3)[1], 20) << "colour channels stay";
  }
  // Two builds for four merges also means that the first erase needs none beyond those before the
  // baseline.
  EXPECT_EQ(merger.pipelineBuilds() - buildsAtStart, 2);

  // With m = 1 both formulas reduce to a. The mask's size differs from the layer's, so stretching
  // it must not disturb the value either.
  const auto untouched = makeAlpha(4, 4, [](int, int) { return 255; });
  for (bool negative : {false, true}) {
    const auto layer = makeAlpha(16, 8, layerAlpha);
    const auto before = alphaOf(layer);
    merger.mergeMaskOnTargetIsNegative(untouched, layer, negative);
    EXPECT_EQ(alphaOf(layer), before) << "a target at 1.0 changes nothing";
  }
}

// A mask below 1 only inside a rectangle of its texels, up to the
// rectangle's edge, merged whole and limited to the rectangle: the same
// bytes, whether the mask is stretched over the target, shrunk or the same
// size, and with the rectangle against the mask's edges.
TEST_F(MaskPassTest, MergeLimitedToTheChangedRectangleGivesTheWholeMergesBytes) {
  struct Case {
    plat::Size mask;
    plat::Size target;
    plat::Rect texels;
  };
  const std::vector<Case> cases{{{13, 9}, {50, 37}, {3, 2, 5, 4}},  {{13, 9}, {50, 37}, {0, 0, 4, 3}},
                                {{13, 9}, {50, 37}, {9, 5, 4, 4}},  {{40, 30}, {17, 11}, {11, 7, 9, 13}},
                                {{20, 16}, {20, 16}, {6, 5, 3, 2}}, {{16, 12}, {64, 48}, {0, 4, 16, 1}}};
  // Shared by all cases, so a region set for one merge must not carry over to the next whole
  // merge.
  oZMaskMerger merger;
  for (const auto& c : cases) {
    // Half-open on both axes: 5 texels from 3 on are 3 to 7.
    const auto inside = [&c](int x, int y) {
      return x >= c.texels.origin.x && x < c.texels.origin.x + c.texels.size.width &&
             y >= c.texels.origin.y && y < c.texels.origin.y + c.texels.size.height;
    };
    // The remainder by 250 keeps the inside at 249 or less, so every texel in the rectangle really
    // changes something, while 255 outside leaves the target alone.
    const auto mask = makeAlpha(int(c.mask.width), int(c.mask.height), [&inside](int x, int y) {
      return inside(x, y) ? uint8_t((x * 37 + y * 19) % 250) : uint8_t(255);
    });
    const plat::Rect changed{c.texels.origin.x / c.mask.width, c.texels.origin.y / c.mask.height,
                             c.texels.size.width / c.mask.width, c.texels.size.height / c.mask.height};
    for (bool negative : {false, true}) {
      const auto whole = makeAlpha(int(c.target.width), int(c.target.height), layerAlpha);
      const auto limited = makeAlpha(int(c.target.width), int(c.target.height), layerAlpha);
      merger.mergeMaskOnTargetIsNegative(mask, whole, negative);
      // The region is in the target and has to take in all pixels whose sample is affected by a
      // changed texel, including those just past the rectangle's scaled outline. A region cut too
      // tight leaves such pixels unmerged and the bytes differ.
      merger.mergeMaskOnTargetIsNegative(mask, limited, negative,
                                         oZMaskMerger::regionReading(changed, c.mask, c.target));
      // Both merges must have finished on the GPU before the textures are read back.
      finishGpuWork();
      EXPECT_EQ(limited->texture()->readAll(), whole->texture()->readAll())
          << c.mask.width << " x " << c.mask.height << " onto " << c.target.width << " x " << c.target.height
          << ", texels from (" << c.texels.origin.x << ", " << c.texels.origin.y << ")"
          << (negative ? " restoring" : " erasing");
    }
  }
}

TEST_F(MaskPassTest, ProjectorWritesOnlyInsideTheRectangle) {
  // The largest value is 60 * 3 + 20 = 200, so nothing wraps. On the 16 x 8 layer the rectangle
  // below covers 4 x 2 pixels, one for each snapshot pixel.
  const auto snapshot = makeAlpha(4, 2, [](int x, int y) { return uint8_t(60 * x + 20 * y); });
  oZMaskProjector projector;
  struct Case {
    bool negative;
    bool replace;
  };
  for (const auto& c : {Case{false, true}, Case{false, false}, Case{true, false}}) {
    const auto layer = makeAlpha(16, 8, layerAlpha);
    projector.projectMaskOnTargetInsideRectIsNegativeIsReplace(snapshot, layer, {0.25, 0.5, 0.25, 0.25},
                                                               c.negative, c.replace);
    const auto alpha = alphaOf(layer);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= 4 && x < 8 && y >= 4 && y < 6;
        const double a = layerAlpha(x, y) / 255.0;
        const double m = inside ? (60 * (x - 4) + 20 * (y - 4)) / 255.0 : 1;
        double expected = a;
        // At (5, 4) the layer has 199 and the snapshot 60. Replacing gives 60, erasing about 47,
        // and restoring 199 + 195, capped at 255. Outside the rectangle the old alpha must
        // survive, even when replacing.
        if (inside) expected = c.replace ? m : c.negative ? std::min(1.0, a + 1 - m) : a * m;
        // The expected value is not rounded, so the tolerance allows one byte step and a little
        // floating-point slack.
        ASSERT_NEAR(alpha[size_t(y * 16 + x)], expected * 255, 1.01)
            << x << "," << y << " negative " << c.negative << " replace " << c.replace;
      }
    }
    EXPECT_EQ(pixelAt(layer, 5, 4)[2], 30);
  }
}

TEST_F(MaskPassTest, BrushMaskMergerAddsOrTakesAwayFromTheTargetsPreviousContent) {
  KPMaskMerger merger;
  // Red equals alpha, and both grow by 30 per column, so one formula serves for the two channels.
  const auto brush = makeImage(8, 8, [](int x, int) { return Rgba{uint8_t(x * 30), 0, 0, uint8_t(x * 30)}; });
  for (bool erase : {false, true}) {
    // A new target for each mode, because the merge builds on what the target already holds.
    const auto target = makeImage(8, 8, [](int, int) { return Rgba{100, 100, 100, 100}; });
    merger.mergeMaskIsEraseOnTarget(brush, erase, target);
    // Column 0 changes nothing, column 3 gives 190 or 10, and column 7 runs past both ends: 310 is
    // held at 255 and -110 at 0.
    for (int x : {0, 3, 7}) {
      const int expected = std::clamp(erase ? 100 - x * 30 : 100 + x * 30, 0, 255);
      EXPECT_NEAR(pixelAt(target, x, 2)[3], expected, 1) << x << (erase ? " erase" : " add");
      EXPECT_NEAR(pixelAt(target, x, 2)[0], expected, 1);
    }
  }
}

TEST_F(MaskPassTest, ClipUpSeesTheLayerBelowFromTheLayersFrame) {
  auto stack = std::make_shared<KPLayerStack>();
  const auto bottom =
      KPLayer::initWithTexture(makeAlpha(8, 8, [](int x, int) { return uint8_t(x < 4 ? 255 : 0); }));
  bottom->setBlendInfo(testsupport::placed(1, 1, 0, 0));
  stack->addLayer(bottom);
  // The value 77 marks the target. With no layer below, the call must report false and leave the
  // mark in place.
  const auto target = makeAlpha(8, 8, [](int, int) { return 77; });
  EXPECT_FALSE(KPClipUp::clipUpMaskForLayerOnTarget(*stack, bottom, target));
  EXPECT_EQ(pixelAt(target, 0, 0)[3], 77);

  // The upper layer covers the canvas's right half and as much again beyond it.
  const auto top = KPLayer::initWithTexture(makeAlpha(8, 8, [](int, int) { return 255; }));
  top->setBlendInfo(testsupport::placed(1, 1, -0.5, 0));
  stack->addLayer(top);
  ASSERT_TRUE(KPClipUp::clipUpMaskForLayerOnTarget(*stack, top, target));
  // Layer columns 0 to 3 lie over canvas columns 4 to 7, where the bottom layer has alpha 0, and
  // columns 4 to 7 fall outside the canvas. Both must read as 0, and the old 77 must be gone.
  const auto alpha = alphaOf(target);
  // Left half of the layer: the canvas's right half, where the layer below is
  // transparent; right half: beyond the canvas.
  for (int x : {0, 3, 4, 7}) EXPECT_EQ(alpha[size_t(2 * 8 + x)], 0) << x;

  // Shifted the other way, layer column 0 lies at canvas column -4 and column 6 at canvas column
  // 2, inside the opaque half. The same target is used again, so the 255 also shows that the
  // earlier zeros are replaced.
  top->setBlendInfo(testsupport::placed(1, 1, 0.5, 0));
  ASSERT_TRUE(KPClipUp::clipUpMaskForLayerOnTarget(*stack, top, target));
  const auto shifted = alphaOf(target);
  EXPECT_EQ(shifted[2 * 8 + 0], 0) << "beyond the canvas on the left";
  EXPECT_EQ(shifted[2 * 8 + 6], 255) << "over the opaque left half below";
}

}  // namespace
