// The bit mask's addressing and the loop rasteriser, bit for bit, and the
// loop written into an image's alpha with and without feather.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/StackBlur.h"
#include "core/oZImage.h"
#include "masks/oZBitMask.h"
#include "masks/oZLassoAlgo.h"

namespace {

// The calls must come in this order: start, the remaining points, close. The loop needs at least
// one point, since front() of an empty vector is undefined.
oZLassoAlgo rasterise(plat::Size size, const std::vector<plat::Point>& loop) {
  oZLassoAlgo lasso(size);
  lasso.startTracking(loop.front());
  for (size_t i = 1; i < loop.size(); ++i) lasso.nextPoint(loop[i]);
  lasso.close();
  return lasso;
}

// Rows of '#' (set) and '.' (clear), the three spare rows included.
std::vector<std::string> bitPicture(const oZBitMask& mask) {
  std::vector<std::string> rows;
  // height() counts the spare rows too, so a raster asked for with 8 rows gives 11 strings.
  for (int y = 0; y < mask.height(); ++y) {
    std::string row;
    for (int x = 0; x < mask.width(); ++x) row += mask.isMaskedXY(false, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(BitMask, AddressingPackingAndWholeMaskOperations) {
  oZBitMask mask;
  EXPECT_FALSE(mask.isMaskedY(0, 0)) << "no storage";
  mask.createMaskHeight(10, 8);
  int32_t size = 0, width = 0, height = 0;
  mask.getSizeWidthHeight(&size, &width, &height);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 11);
  // The first 10 bytes hold the 10 × 8 = 80 bits of the requested raster, which is also the
  // reported size; the other 30 are the spare storage.
  ASSERT_EQ(mask.bytes().size(), 10u + 30u);

  // Bit x + width × y, most significant first, rows not padded.
  mask.setY(3, 1);
  // Bit 3 + 10 × 1 = 13 lies in byte 1, five places from its top bit. For (2, 1) below it is bit
  // 12, four places from the top.
  EXPECT_EQ(mask.bytes()[1], 0x80 >> 5);
  mask.setY(2, 1);
  mask.resetY(3, 1);
  EXPECT_EQ(mask.bytes()[1], 0x80 >> 4) << "reset clears only its own bit";
  // Bit 9 + 10 × 11 = 119 falls in byte 14, still inside the 40 bytes of storage.
  mask.invertY(9, 11);  // y == height() is addressable: a spare row
  EXPECT_TRUE(mask.isMaskedY(9, 11));
  EXPECT_TRUE(mask.isMaskedY(10, 0)) << "x == width is not addressable: the default";
  // Here the caller hands in the answer for positions off the mask, so false comes back where
  // isMaskedY would say true. Row 12 is the first one past the addressable rows.
  EXPECT_FALSE(mask.isMaskedXY(false, -1, 0));
  EXPECT_FALSE(mask.isMaskedXY(false, 0, 12));

  mask.flipHorizontally();
  // The bit set at column 2 is found at 9 - 2 = 7. The second flip brings it back before the
  // vertical one is tried.
  EXPECT_TRUE(mask.isMaskedY(7, 1)) << "mirrored column";
  mask.flipHorizontally();
  mask.flipVertically();
  // Row 1 is found at 7 - 1 = 6: the mirror uses the 8 requested rows and not the 11 of height().
  EXPECT_TRUE(mask.isMaskedY(2, 6)) << "mirrored in the requested height";
  mask.flipVertically();

  mask.setAll();
  EXPECT_TRUE(mask.isMaskedY(9, 7));
  EXPECT_FALSE(mask.isMaskedXY(false, 0, 8)) << "whole-mask operations leave the spare rows";
  mask.enable(false);
  EXPECT_FALSE(mask.isMaskedY(9, 7));
  // Column 20 is off the mask and would be answered with yes while the mask is enabled.
  EXPECT_FALSE(mask.isMaskedY(20, 0)) << "disabled answers no even off the mask";
  mask.enable(true);

  oZBitMask other;
  other.createMaskHeight(10, 7);
  // A copy of the bytes, to show that a mask of 10 × 7 leaves one of 10 × 8 untouched in all three
  // operations.
  const auto before = mask.bytes();
  mask.subtract(other);
  mask.EXOR(other);
  mask.copy(other);
  EXPECT_EQ(mask.bytes(), before) << "masks of another size change nothing";
  other.createMaskHeight(10, 8);
  other.setY(0, 0);
  // The mask is fully set here, so subtracting clears the one bit the other mask has, and EXOR
  // then sets it again.
  mask.subtract(other);
  EXPECT_FALSE(mask.isMaskedY(0, 0));
  mask.EXOR(other);
  EXPECT_TRUE(mask.isMaskedY(0, 0));
  mask.resetAll();
  mask.add(other);
  EXPECT_TRUE(mask.isMaskedY(0, 0));
  EXPECT_FALSE(mask.isMaskedY(1, 0));
}

// The run operations against their one-bit forms, on a width that is no
// multiple of 8 (rows start mid-byte), flipped, disabled and off the mask.
TEST(BitMask, RunsMatchTheirBitByBitForms) {
  // The fixed seed makes the runs the same every time, so a failure can be repeated.
  std::mt19937 random(45);
  // The ranges reach past a 29 × 19 mask on all four sides: columns from -12 to 40, and rows from
  // -2 to 24, beyond the three spare rows.
  std::uniform_int_distribution<int> column(-12, 40), row(-2, 24);
  oZBitMask fast, slow;
  fast.createMaskHeight(29, 19);
  slow.createMaskHeight(29, 19);
  for (const bool flip : {false, true}) {
    if (flip) {
      fast.flipHorizontally();
      slow.flipHorizontally();
    }
    // Neither mask is cleared between runs, so the inversions pile up into an irregular pattern,
    // which the unpacking below then reads.
    for (int k = 0; k < 400; ++k) {
      const int a = column(random), b = column(random), y = row(random);
      // The run takes its ends in ascending order and includes both, hence min and max here and <=
      // in the loop below; a run from 5 to 5 inverts one bit.
      fast.invertRunY(std::min(a, b), std::max(a, b), y);
      for (int x = std::min(a, b); x <= std::max(a, b); ++x) slow.invertY(x, y);
      ASSERT_EQ(fast.bytes(), slow.bytes())
          << "run " << a << ".." << b << " in row " << y << " flip " << flip;
    }
  }
  for (const bool enabled : {true, false}) {
    fast.enable(enabled);
    for (int k = 0; k < 200; ++k) {
      const int x = column(random), y = row(random),
                count = std::uniform_int_distribution<int>(0, 50)(random);
      // Filled with 7, which is neither of the two output values, so a byte that unpackRunY leaves
      // unwritten fails the comparison. The count may also be 0.
      std::vector<uint8_t> unpacked(size_t(count), 7);
      // 200 stands for a set bit and 100 for a clear one. Columns off the mask must get whatever
      // isMaskedY answers there, which changes when the mask is disabled.
      fast.unpackRunY(x, count, y, 200, 100, unpacked.data());
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(unpacked[size_t(i)], fast.isMaskedY(x + i, y) ? 200 : 100)
            << "column " << x + i << " row " << y << " enabled " << enabled;
    }
  }
}

TEST(LoopRasteriser, SmallLoopsBitForBit) {
  struct Case {
    const char* what;
    plat::Size size;
    std::vector<plat::Point> loop;
    // The box is the difference of the outermost vertices, not a count of pixels: columns 2 to 7
    // give a width of 5 although six columns are set.
    plat::Rect box;
    std::vector<std::string> rows;
  };
  // The top row of a loop stays clear and its bottom row is set: the square from y = 2 to 6 fills
  // rows 3 to 6, and a loop lying in one row fills nothing. Bits are cut off at the raster's left
  // edge, but the box keeps the -3.
  const std::vector<Case> cases{
      {"square",
       {10, 8},
       {{2, 2}, {7, 2}, {7, 6}, {2, 6}},
       {2, 2, 5, 4},
       {"..........", "..........", "..........", "..######..", "..######..", "..######..", "..######..",
        "..........", "..........", "..........", ".........."}},
      {"one row",
       {10, 8},
       {{1, 3}, {8, 3}, {4, 3}},
       {1, 3, 7, 0},
       std::vector<std::string>(11, "..........")},
      {"one-pixel spike",
       {10, 8},
       {{2, 2}, {6, 2}, {6, 4}, {7, 4}, {7, 5}, {6, 5}, {6, 6}, {2, 6}},
       {2, 2, 5, 4},
       {"..........", "..........", "..........", "..#####...", "..#####...", "..######..", "..#####...",
        "..........", "..........", "..........", ".........."}},
      {"peaks and a valley",
       {10, 8},
       {{1, 6}, {3, 2}, {5, 5}, {7, 2}, {8, 6}},
       {1, 2, 7, 4},
       {"..........", "..........", "..........", "...#...#..", "...##.##..", ".#######..", "..#######.",
        "..........", "..........", "..........", ".........."}},
      {"vertices off the raster",
       {10, 8},
       {{-3, 2}, {4, 2}, {4, 5}, {-3, 5}},
       {-3, 2, 7, 3},
       {"..........", "..........", "..........", "#####.....", "#####.....", "#####.....", "..........",
        "..........", "..........", "..........", ".........."}},
      {"into the spare rows",
       {10, 8},
       {{2, 5}, {7, 5}, {7, 10}, {2, 10}},
       {2, 5, 5, 5},
       {"..........", "..........", "..........", "..........", "..........", "..........", "..######..",
        "..######..", "..######..", "..######..", "..######.."}},
  };
  for (const auto& c : cases) {
    const oZLassoAlgo lasso = rasterise(c.size, c.loop);
    EXPECT_EQ(bitPicture(lasso.mask()), c.rows) << c.what;
    EXPECT_EQ(lasso.getLoopBoundingRect(), c.box) << c.what;
  }
}

TEST(LoopRasteriser, LoopInAPixelTracksNothing) {
  // Cut to whole numbers, all three points are (3, 3); rounding them would give three different
  // pixels.
  const oZLassoAlgo lasso = rasterise({10, 8}, {{3.2, 3.7}, {3.9, 3.1}, {3.5, 3.5}});
  EXPECT_EQ(bitPicture(lasso.mask()), std::vector<std::string>(11, ".........."));
  const plat::Rect box = lasso.getLoopBoundingRect();
  // A negative size tells this loop apart from one lying in a single row, whose box has a height
  // of 0.
  EXPECT_LT(box.size.width, 0) << "the box stays inverted";
  EXPECT_LT(box.size.height, 0);
}

// Row by row, so the pixel (x, y) is at y × width + x, the layout in which the feather test builds
// its expected bytes.
std::vector<uint8_t> alphaBytes(const oZImage& image) {
  std::vector<uint8_t> alpha;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) alpha.push_back(image.getAlphaY(x, y));
  return alpha;
}

TEST(LoopRasteriser, HardLoopInsideAndOutside) {
  const oZLassoAlgo lasso = rasterise({10, 8}, {{2, 2}, {7, 2}, {7, 6}, {2, 6}});
  for (const bool inside : {true, false}) {
    oZImage image(10, 8);
    lasso.writeIntoAlphaOfImage(image, inside, 0);
    // Selecting inside writes 0 where the mask is set and 255 elsewhere; selecting outside swaps
    // the two.
    const uint8_t in = inside ? 0 : 255;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        // The vertices span y = 2 to 6, but row 2 is not part of the loop.
        const bool set = x >= 2 && x <= 7 && y >= 3 && y <= 6;
        ASSERT_EQ(image.getAlphaY(x, y), set ? in : 255 - in) << x << ", " << y << " inside " << inside;
      }
  }
}

// A wobbly loop on a raster whose rows start mid-byte, partly off the
// raster: every alpha byte is the loop's bit.
TEST(LoopRasteriser, HardAlphaIsTheMaskBitForBit) {
  constexpr int kWidth = 101, kHeight = 67;
  std::vector<plat::Point> loop;
  for (int i = 0; i < 90; ++i) {
    // The radius swings between 28 and 52 in seven lobes. From a centre at x = 45 the longest
    // reach past the left edge. With 101 columns, row 1 starts at bit 101, in the middle of byte
    // 12.
    const double a = 2 * std::numbers::pi * i / 90, r = 40 * (1 + 0.3 * std::sin(7 * a));
    loop.push_back({45 + r * std::cos(a), 30 + r * 0.8 * std::sin(a)});
  }
  const oZLassoAlgo lasso = rasterise({kWidth, kHeight}, loop);
  oZImage image(kWidth, kHeight);
  // Without feather each byte is one of the two extremes, and with inside false a set bit becomes
  // 255.
  lasso.writeIntoAlphaOfImage(image, false, 0);
  int inside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool set = lasso.mask().isMaskedY(x, y);
      inside += set;
      ASSERT_EQ(image.getAlphaY(x, y), set ? 255 : 0) << x << ", " << y;
    }
  // Without these bounds, a mask that came out empty or completely full would pass the comparison
  // above.
  EXPECT_GT(inside, kWidth * kHeight / 4);
  EXPECT_LT(inside, kWidth * kHeight);
}

TEST(LoopRasteriser, FeatherIsAStackBlurOfTheLoopsBoxWithItsLastRowRepeated) {
  constexpr int kFeatherWidth = 40, kFeatherHeight = 30, kFeather = 3;
  const oZLassoAlgo lasso =
      rasterise({kFeatherWidth, kFeatherHeight}, {{10, 8}, {25, 8}, {25, 18}, {10, 18}});
  oZImage image(kFeatherWidth, kFeatherHeight);
  lasso.writeIntoAlphaOfImage(image, true, kFeather);

  // The region is the box grown by the radius: x 7..28, y 5..21 (last row excluded).
  const int left = 7, top = 5, width = 28 - 7, height = 21 - 5;
  // Built as the hard alpha for selecting inside, 0 where the loop is set and 255 around it, and
  // then blurred in place as a single channel.
  std::vector<uint8_t> region;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) region.push_back(lasso.mask().isMaskedY(left + i, top + j) ? 0 : 255);
  core::StackBlur::blurWithTable(region.data(), width, height, core::StackBlur::Channels::Single, kFeather);

  // Everything outside the region keeps the plain outside value of 255.
  std::vector<uint8_t> expected(size_t(kFeatherWidth) * kFeatherHeight, 255);
  // Runs one row further than the region has. For j = 16 the min picks row 15 again, so image row
  // 21 repeats row 20.
  for (int j = 0; j <= height; ++j)
    for (int i = 0; i < width; ++i)
      expected[size_t(top + j) * kFeatherWidth + size_t(left + i)] =
          region[size_t(std::min(j, height - 1)) * width + size_t(i)];
  EXPECT_EQ(alphaBytes(image), expected);
  // This pixel is more than the radius of 3 away from every edge of the loop, so the blur cannot
  // reach it.
  EXPECT_EQ(image.getAlphaY(17, 13), 0) << "well inside";
  EXPECT_EQ(image.getAlphaY(2, 2), 255) << "far outside";
  // Column 10 is the leftmost column of the loop, where the blur mixes set and clear pixels.
  EXPECT_GT(image.getAlphaY(10, 12), 0);
  EXPECT_LT(image.getAlphaY(10, 12), 255) << "the edge is soft";
}

}  // namespace
