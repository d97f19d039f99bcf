/*
 * Checks the hole filling of oZPrimitiveInPainter and the run finder of KPHoleMaps on tiny images
 * made on the CPU, where each expected pixel can be worked out by hand. The fills change the image
 * they are given, so a test builds it, runs one fill and reads the same image back. What counts as
 * a hole differs by method: the row fill goes by alpha below 128, the masked fill takes alpha 0 as
 * the hole, and the unmasked fill takes alpha 0 as the source and replaces the rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InpaintFixture.h"
#include "brushes/KPHoleMaps.h"
#include "brushes/oZPrimitiveInPainter.h"

namespace {

using inpainttest::makeCpuImage;
using inpainttest::pixelAt;
using inpainttest::Rgba;

// One row written as text: a digit is a known pixel of that grey (x 10),
// '.' a hole (alpha 0), '+' a hole of alpha 127 and '#' a known one of alpha 128.
oZImage rowImage(const std::vector<std::string>& rows) {
  // The first string sets the width, so all rows must be equally long. Digits get alpha 200, well
  // inside the known range, and a hole's 1, 2, 3 matches no digit's grey, so an unfilled hole
  // stays recognisable.
  return makeCpuImage(int(rows[0].size()), int(rows.size()), [&](int x, int y) -> Rgba {
    const char c = rows[size_t(y)][size_t(x)];
    if (c == '.') return {1, 2, 3, 0};
    if (c == '+') return {1, 2, 3, 127};
    if (c == '#') return {90, 90, 90, 128};
    const auto grey = uint8_t((c - '0') * 10);
    return {grey, grey, grey, 200};
  });
}

// Reads the first channel only, which is enough because known pixels are grey; a hole left
// unfilled shows as 1.
std::vector<int> greysOfRow(const oZImage& image, int y) {
  std::vector<int> greys;
  for (int x = 0; x < image.width(); ++x) greys.push_back(pixelAt(image, x, y)[0]);
  return greys;
}

TEST(HoleMapsTest, RunsOfARowNameTheirKnownBounds) {
  const oZImage image = rowImage({"..3.5+#.."});
  const auto runs = KPHoleMaps::holeRunsOfRow(image.pixelArray(), image.width(), 128);
  // Each run is first hole, last hole, left bound, right bound, with -1 where the row ends first.
  // Alpha 127 at x = 5 is a run of its own, bounded by the known pixels 4 and 6.
  const std::vector<KPHoleMaps::Run> expected{{0, 1, -1, 2}, {3, 3, 2, 4}, {5, 5, 4, 6}, {7, 8, 6, -1}};
  EXPECT_EQ(runs, expected);
}

struct RowFillCase {
  const char* name;
  std::string row;
  std::vector<int> greys;
};

TEST(PrimitiveInPainterTest, RowFillFollowsTheRuleOfEachRun) {
  const std::vector<RowFillCase> cases{
      // t = (x - a) / run length: the first pixel gets L + (R - L) / length, the last exactly R.
      {"blend over the run's length", "0....8", {0, 20, 40, 60, 80, 80}},
      {"run of one becomes the right bound", "2.8", {20, 80, 80}},
      {"start of the row takes the right bound", "..5", {50, 50, 50}},
      {"end of the row takes the left bound", "5..", {50, 50, 50}},
      {"lone last-column hole takes its left neighbour", "37.", {30, 70, 70}},
      {"alpha 127 is a hole, 128 known", "0+#", {0, 90, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    oZImage image = rowImage({c.row});
    EXPECT_TRUE(oZPrimitiveInPainter().inpaintHorizontalMaskedHole(image));
    EXPECT_EQ(greysOfRow(image, 0), c.greys);
  }
}

// Alpha 3 makes the three middle pixels holes, and it must survive the fill: only colour is
// written.
TEST(PrimitiveInPainterTest, RowFillBlendsEachChannelAndKeepsAlpha) {
  oZImage image = makeCpuImage(5, 1, [](int x, int) -> Rgba {
    if (x == 0) return {10, 200, 0, 255};
    if (x == 4) return {251, 1, 100, 255};
    return {7, 7, 7, 3};
  });
  EXPECT_TRUE(oZPrimitiveInPainter().inpaintHorizontalMaskedHole(image));
  // t = 1/3, 2/3, 1: integer parts of (1 - t) L + t R.
  EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{90, 133, 33, 3}));
  // Fractions are cut, not rounded: red is 10 + 241 * 2/3 = 170.67 and gives 170.
  EXPECT_EQ(pixelAt(image, 2, 0), (Rgba{170, 67, 66, 3}));
  EXPECT_EQ(pixelAt(image, 3, 0), (Rgba{251, 1, 100, 3}));
}

TEST(PrimitiveInPainterTest, RowFillLeavesAnAllHoleRowAndAnswersNo) {
  oZImage image = rowImage({"1..9", "....", "4..."});
  // One row without a known pixel makes the answer false, yet the rows before and after it are
  // still filled.
  EXPECT_FALSE(oZPrimitiveInPainter().inpaintHorizontalMaskedHole(image));
  EXPECT_EQ(greysOfRow(image, 0), (std::vector<int>{10, 50, 90, 90}));
  EXPECT_EQ(greysOfRow(image, 1), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(pixelAt(image, 2, 1), (Rgba{1, 2, 3, 0}));
  EXPECT_EQ(greysOfRow(image, 2), (std::vector<int>{40, 40, 40, 40}));
}

TEST(PrimitiveInPainterTest, UnmaskedFillTakesTheNearestPixelOfAlphaZero) {
  // Alpha-0 pixels (the surroundings) at the left and right columns; the
  // subject in between takes the colour of the nearer column.
  oZImage image = makeCpuImage(7, 3, [](int x, int) -> Rgba {
    if (x == 0) return {10, 20, 30, 0};
    if (x == 6) return {200, 210, 220, 0};
    return {99, 99, 99, 255};
  });
  oZPrimitiveInPainter().inpaintUnmaskedHole(image);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Column 3 is equally far from both sources, so here it is compared with itself and only its
      // alpha is tested.
      const Rgba expected = x <= 2   ? Rgba{10, 20, 30, 255}
                            : x >= 4 ? Rgba{200, 210, 220, 255}
                                     : pixelAt(image, x, y);
      EXPECT_EQ(pixelAt(image, x, y), expected) << x << "," << y;
      EXPECT_EQ(pixelAt(image, x, y)[3], 255);
    }
  }
  const Rgba middle = pixelAt(image, 3, 1);
  // Either source may win the tie, but a blend of the two or the old 99 may not.
  EXPECT_TRUE(middle == (Rgba{10, 20, 30, 255}) || middle == (Rgba{200, 210, 220, 255}));
}

TEST(PrimitiveInPainterTest, UnmaskedFillWithoutAlphaZeroTakesPixelZeroZero) {
  oZImage image = makeCpuImage(4, 3, [](int x, int y) -> Rgba {
    // Alpha runs from 1 to 6, so no pixel qualifies as a source.
    return {uint8_t(x * 40 + 5), uint8_t(y * 50 + 1), 77, uint8_t(1 + x + y)};
  });
  oZPrimitiveInPainter().inpaintUnmaskedHole(image);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(image, x, y), (Rgba{5, 1, 77, 255})) << x << "," << y;
}

TEST(PrimitiveInPainterTest, MaskedFillWithoutAlphaZeroOnlySetsAlpha) {
  oZImage image = makeCpuImage(6, 5, [](int x, int y) -> Rgba {
    // Alpha starts at 1, which the row fill would call a hole but this fill must not.
    return {uint8_t(x * 30), uint8_t(y * 40), uint8_t(x * y), uint8_t(1 + 50 * x)};
  });
  oZPrimitiveInPainter().inpaintMaskedHole(image);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(pixelAt(image, x, y), (Rgba{uint8_t(x * 30), uint8_t(y * 40), uint8_t(x * y), 255}));
    }
  }
}

TEST(PrimitiveInPainterTest, MaskedFillFillsAHoleInAFlatAreaWithItsColour) {
  oZImage image = makeCpuImage(16, 12, [](int x, int y) -> Rgba {
    const bool hole = x >= 5 && x < 9 && y >= 4 && y < 7;
    // The hole's magenta is far from the flat colour, so any of it left behind or mixed in would
    // exceed the tolerance of 2.
    return hole ? Rgba{255, 0, 255, 0} : Rgba{40, 120, 200, 255};
  });
  oZPrimitiveInPainter().inpaintMaskedHole(image);
  // Known pixels stay; the hole takes the flat colour within the method's
  // rounding of its weighted gradients.
  const Rgba flat{40, 120, 200, 255};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Rgba pixel = pixelAt(image, x, y);
      EXPECT_EQ(pixel[3], 255);
      for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], flat[c], 2) << x << "," << y;
    }
  }
}

}  // namespace
