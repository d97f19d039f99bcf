/*
 * Checks gradient painting by running the maker on small images and reading their bytes back.
 * Colours travel as a flat list of floats, four to a stop, while positions cover just the inner
 * stops: the first and last colours belong to the two ends, so three colours come with one
 * position and four with two. Golden values pin the ramp itself, and the repair of bad positions
 * is checked by comparing whole images.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "uikit/KPLinearGradientMaker.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

oZImage paint(int width, int height, const std::vector<float>& colors, const std::vector<float>& positions) {
  oZImage image(width, height);
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(image, colors, positions);
  return image;
}

Rgba pixel(const oZImage& image, int x, int y = 0) {
  const uint8_t* p = image.getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// Relies on four bytes a pixel with no gap between rows. The cast makes the whole product size_t
// instead of int.
std::vector<uint8_t> bytes(const oZImage& image) {
  const uint8_t* p = image.pixelArray();
  return {p, p + static_cast<size_t>(image.width()) * image.height() * 4};
}

const std::vector<float> kBlackWhite{0, 0, 0, 1, 1, 1, 1, 1};
const std::vector<float> kRedGreenBlue{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
const std::vector<float> kBlackRedGreenWhite{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};

}  // namespace

TEST(KPLinearGradientMakerTest, RampsHitTheirGoldenPixelsBitForBit) {
  struct Case {
    std::string name;
    std::vector<float> colors;
    std::vector<float> positions;
    std::map<int, Rgba> expected;
  };
  // The ramp is not a straight line: pixel 64 of 256, a quarter of the way, is 37, where equal
  // steps would give about 64. The match is exact, so a change in rounding is enough to break it.
  const std::vector<Case> cases{
      {"black to white, the last pixel short of white",
       kBlackWhite,
       {},
       {{0, {0, 0, 0, 255}},
        {64, {37, 37, 37, 255}},
        {128, {127, 127, 127, 255}},
        {255, {254, 254, 254, 254}}}},
      {"red, green, blue with green at the middle",
       kRedGreenBlue,
       {0.5f},
       {{127, {0, 254, 0, 255}}, {128, {0, 255, 0, 255}}, {129, {0, 254, 0, 255}}, {255, {0, 0, 255, 255}}}},
      {"an inner stop at 0 leaves pixel 0 to the first stop",
       kRedGreenBlue,
       {0.0f},
       {{0, {255, 0, 0, 255}}, {1, {0, 254, 0, 254}}}},
      {"two inner stops at one place show one after the other",
       kBlackRedGreenWhite,
       {0.5f, 0.5f},
       {{128, {255, 0, 0, 255}}, {129, {0, 255, 0, 255}}, {255, {255, 255, 255, 255}}}},
      {"no colours paint transparent black", {}, {}, {{0, {0, 0, 0, 0}}, {200, {0, 0, 0, 0}}}},
      {"one stop paints its colour from the left edge", {1, 0, 0, 1}, {}, {{0, {255, 0, 0, 255}}}},
  };
  for (const auto& c : cases) {
    const oZImage image = paint(256, 1, c.colors, c.positions);
    for (const auto& [x, rgba] : c.expected) EXPECT_EQ(pixel(image, x), rgba) << c.name << ", pixel " << x;
  }
}

TEST(KPLinearGradientMakerTest, ColourNumbersWrapToTheirLowByte) {
  // Each number is multiplied by 255, cut to a whole number and reduced to its low byte: 1.1 gives
  // 280 and 280 - 256 = 24, 2.0 gives 510 and so 254, -1.0 gives -255 and so 1. The huge value,
  // NaN and infinity must come out as 0.
  const std::vector<std::pair<float, uint8_t>> cases{
      {1.1f, 24},
      {1.0f, 255},
      {0.5f, 127},
      {2.0f, 254},
      {-1.0f, 1},
      {1e30f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 0},
  };
  for (const auto& [number, expected] : cases) {
    oZRGBAColor color;
    ASSERT_TRUE(
        KPLinearGradientMaker::fillColorForIndexFromColorsIn(0, std::vector<float>{number, 0, 0, 1}, color));
    EXPECT_EQ(color.color[0], expected) << number;
  }
}

TEST(KPLinearGradientMakerTest, AStopIsReadOnlyWhenAllFourNumbersArePresent) {
  const std::vector<float> colors{0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1};
  oZRGBAColor color;
  oZSetRGBA(color, 9, 9, 9, 9);
  EXPECT_TRUE(KPLinearGradientMaker::fillColorForIndexFromColorsIn(0, colors, color));
  EXPECT_EQ(color.color, (std::array<uint8_t, 4>{51, 102, 153, 204}));
  // Index 1 has three of its four numbers. Four times 1 << 30 is 2 to the power 32, which wraps to
  // 0 in 32 bits and would then pass for stop 0.
  for (const int index : {1, -1, 1 << 30}) {
    oZRGBAColor untouched;
    oZSetRGBA(untouched, 9, 9, 9, 9);
    EXPECT_FALSE(KPLinearGradientMaker::fillColorForIndexFromColorsIn(index, colors, untouched)) << index;
    EXPECT_EQ(untouched.color, (std::array<uint8_t, 4>{9, 9, 9, 9})) << index;
  }
}

TEST(KPLinearGradientMakerTest, PositionsOutsideTheRuleAreClampedAndMadeAscending) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each pair holds the given positions and the ones they must act as. NaN and negatives become 0,
  // values above 1 become 1, and a position smaller than the one before is raised to it, as 0.25
  // after 0.75 becomes 0.75.
  const std::vector<std::pair<std::vector<float>, std::vector<float>>> cases{
      {{nan, 0.5f}, {0.0f, 0.5f}},   {{-0.5f, 0.5f}, {0.0f, 0.5f}}, {{0.25f, 1.5f}, {0.25f, 1.0f}},
      {{0.25f, inf}, {0.25f, 1.0f}}, {{-inf, 0.5f}, {0.0f, 0.5f}},  {{0.75f, 0.25f}, {0.75f, 0.75f}},
  };
  for (const auto& [given, meant] : cases) {
    EXPECT_EQ(bytes(paint(97, 1, kBlackRedGreenWhite, given)),
              bytes(paint(97, 1, kBlackRedGreenWhite, meant)))
        << given[0] << ", " << given[1];
  }
}

TEST(KPLinearGradientMakerTest, EveryRowGetsTheSameRampAndTheImageIsMarkedChanged) {
  oZImage image(53, 3);
  // Asking for the UIImage leaves the image unmarked, so the mark seen later comes from the
  // painting.
  image.getUIImage();
  ASSERT_FALSE(image.isDirty());
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(image, kRedGreenBlue, std::vector<float>{0.3f});
  EXPECT_TRUE(image.isDirty());
  for (int x = 0; x < image.width(); ++x) {
    EXPECT_EQ(pixel(image, x, 1), pixel(image, x, 0)) << x;
    EXPECT_EQ(pixel(image, x, 2), pixel(image, x, 0)) << x;
  }
}

TEST(KPLinearGradientMakerTest, ColourHelpersSwapRedAndBlueAndDropAlpha) {
  const plat::graphics::Color color{0.1, 0.2, 0.3, 0.4};
  EXPECT_EQ(redBlueSwapped(color), (plat::graphics::Color{0.3, 0.2, 0.1, 0.4}));
  EXPECT_EQ(rgbVector(color), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.0f}));
}
