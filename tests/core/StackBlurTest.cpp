/*
 * Checks the stack blur of oZImage and oZImage8Bit against Reference, a slow version that sums the
 * whole weighted window for every sample. Random pixels are copied into an image, blurred in place
 * by the member under test and compared byte for byte with the reference's result, including
 * channels that must stay untouched. The remaining tests pin the table values, the limits on the
 * radius and inputs that must not change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/StackBlur.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"

namespace {

using core::StackBlur;
using Bytes = std::vector<uint8_t>;

// The blur written out directly: every output the full weighted window with
// clamped indices, divided as the chosen variant divides.
struct Reference {
  int radius;
  // Chooses between multiplying and shifting with the table's values and an exact integer
  // division. The two can round differently, so it must match the variant under test.
  bool table;

  // The window's weights add up to (radius + 1)^2, which is 4 for radius 1. The table reaches the
  // same factor as 512 / 2^11. Sums are 64 bits wide because they grow with the square of the
  // radius.
  uint8_t divide(uint64_t sum) const {
    if (table) return static_cast<uint8_t>((sum * StackBlur::multiplier(radius)) >> StackBlur::shift(radius));
    const uint64_t side = static_cast<uint64_t>(radius) + 1;
    return static_cast<uint8_t>(sum / (side * side));
  }

  // One pass over `count` samples at `base + i * step`.
  void pass(Bytes& data, size_t base, size_t step, int count) const {
    // The samples are copied first because the results go back to the same place; otherwise later
    // windows would read blurred values.
    std::vector<uint64_t> line(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = data[base + static_cast<size_t>(i) * step];
    for (int i = 0; i < count; ++i) {
      uint64_t sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        // Beyond either end the edge sample is repeated, so the weights add up to the same total
        // everywhere.
        const int at = std::clamp(i + k, 0, count - 1);
        // The weight falls from radius + 1 in the centre to 1 at the ends: 1, 2, 3, 2, 1 for
        // radius 2.
        sum += line[static_cast<size_t>(at)] * static_cast<uint64_t>(radius + 1 - std::abs(k));
      }
      data[base + static_cast<size_t>(i) * step] = divide(sum);
    }
  }

  // Blurs the given channels of pixels of `stride` bytes.
  Bytes blur(Bytes data, int width, int height, int stride, std::vector<int> channels, bool horizontal = true,
             bool vertical = true) const {
    const auto w = static_cast<size_t>(width);
    const auto s = static_cast<size_t>(stride);
    for (int c : channels) {
      // Rows go before columns. Each pass cuts its results down to whole bytes, so swapping the
      // passes could change the outcome.
      if (horizontal) {
        for (int y = 0; y < height; ++y)
          pass(data, static_cast<size_t>(y) * w * s + static_cast<size_t>(c), s, width);
      }
      if (vertical) {
        for (int x = 0; x < width; ++x)
          pass(data, static_cast<size_t>(x) * s + static_cast<size_t>(c), w * s, height);
      }
    }
    return data;
  }
};

// The same seed gives the same bytes on each run, so a failure can be repeated.
Bytes randomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> value(0, 255);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(value(generator));
  return bytes;
}

// The copy is not checked: pixels must hold no more than width * height * 4 bytes.
oZImage imageWith(const Bytes& pixels, int width, int height) {
  oZImage image(width, height);
  std::copy(pixels.begin(), pixels.end(), image.pixelArray());
  return image;
}

Bytes pixelsOf(const oZImage& image) {
  return {image.pixelArray(),
          image.pixelArray() + static_cast<size_t>(image.getWidth()) * image.getHeight() * 4};
}

TEST(StackBlur, TablesMatchThePublishedValues) {
  // Each multiplier over 2^shift stands for 1 / (r + 1)^2: for r = 3 that is 512 / 2^13 = 1 / 16.
  const uint32_t firstMultipliers[] = {512, 512, 456, 512, 328, 456, 335, 512, 405};
  const int firstShifts[] = {9, 11, 12, 13, 13, 14, 14, 15, 15};
  for (int r = 0; r < 9; ++r) {
    EXPECT_EQ(StackBlur::multiplier(r), firstMultipliers[r]) << r;
    EXPECT_EQ(StackBlur::shift(r), firstShifts[r]) << r;
  }
  EXPECT_EQ(StackBlur::multiplier(254), 259u);
  EXPECT_EQ(StackBlur::shift(254), 24);
}

TEST(StackBlur, SinglePixelSpreadsOneTwoOne) {
  oZImage8Bit row(plat::Size{5, 1});
  row.setPixelXY(255, 2, 0);
  row.stackBlur(1);
  // The neighbours get 255 / 4 = 63.75 and the centre 510 / 4 = 127.5, both rounded down. With a
  // single row, the vertical pass reads the same pixel throughout and changes nothing.
  EXPECT_EQ(Bytes(row.pixelBuffer(), row.pixelBuffer() + 5), (Bytes{0, 63, 127, 63, 0}));
}

// Each member of the RGBA image against the reference, on sizes smaller and
// larger than the window, with the channels each member must leave alone.
TEST(StackBlur, RGBAMembersMatchTheReference) {
  struct Case {
    const char* name;
    void (oZImage::*blur)(int);
    std::vector<int> channels;
    bool table;
    bool horizontal;
    bool vertical;
  };
  const Case members[] = {
      {"image", &oZImage::stackBlurImage, {0, 1, 2}, true, true, true},
      {"image and alpha", &oZImage::stackBlurImageAndAlpha, {0, 1, 2, 3}, true, true, true},
      {"only alpha", &oZImage::stackBlurOnlyAlpha, {3}, true, true, true},
      {"alpha horizontal", &oZImage::stackBlurOnlyAlphaHorizontal, {3}, true, true, false},
      {"alpha vertical", &oZImage::stackBlurOnlyAlphaVertical, {3}, true, false, true},
  };
  const std::pair<int, int> sizes[] = {{1, 1}, {7, 1}, {1, 6}, {13, 9}, {40, 3}};
  unsigned seed = 1;
  for (const Case& member : members) {
    for (const auto& [width, height] : sizes) {
      // 254 is the last radius the table serves, and its window of 509 samples is wider than any
      // image here.
      for (int radius : {1, 2, 5, 17, 254}) {
        // The seed moves on with every combination, so each one gets its own pixels.
        const Bytes input = randomBytes(static_cast<size_t>(width) * height * 4, seed++);
        oZImage image = imageWith(input, width, height);
        (image.*member.blur)(radius);
        const Bytes expected = Reference{radius, member.table}.blur(input, width, height, 4, member.channels,
                                                                    member.horizontal, member.vertical);
        ASSERT_EQ(pixelsOf(image), expected)
            << member.name << " " << width << "x" << height << " radius " << radius;
      }
    }
  }
}

TEST(StackBlur, ColourAboveTheTableDividesExactly) {
  const int width = 23;
  const int height = 11;
  const Bytes input = randomBytes(static_cast<size_t>(width) * height * 4, 77);
  // Above 254 the colour blur no longer uses the table, so the reference divides exactly.
  for (int radius : {255, 300, 1000}) {
    oZImage image = imageWith(input, width, height);
    image.stackBlurImage(radius);
    EXPECT_EQ(pixelsOf(image), (Reference{radius, false}.blur(input, width, height, 4, {0, 1, 2})))
        << "radius " << radius;
  }
  oZImage atLimit = imageWith(input, width, height);
  oZImage atMaxInt = imageWith(input, width, height);
  atLimit.stackBlurImage(StackBlur::kMaxDivisionRadius);
  atMaxInt.stackBlurImage(std::numeric_limits<int>::max());
  EXPECT_EQ(pixelsOf(atMaxInt), pixelsOf(atLimit)) << "absurd radii are capped, never overflow";

  oZImage at254 = imageWith(input, width, height);
  oZImage at300 = imageWith(input, width, height);
  at254.stackBlurImage(254);
  at300.stackBlurImage(300);
  // The results would be equal if this member capped the radius at 254, as the table members do.
  EXPECT_NE(pixelsOf(at254), pixelsOf(at300)) << "a larger radius blurs the colour more widely";
}

TEST(StackBlur, TableMembersTreatLargeRadiiAs254) {
  const Bytes input = randomBytes(30 * 20 * 4, 5);
  oZImage at254 = imageWith(input, 30, 20);
  oZImage at300 = imageWith(input, 30, 20);
  at254.stackBlurImageAndAlpha(254);
  at300.stackBlurImageAndAlpha(300);
  EXPECT_EQ(pixelsOf(at300), pixelsOf(at254));
}

TEST(StackBlur, SingleChannelMatchesTheReferenceAndTakesTheRadiusAsUnsigned) {
  const int width = 19;
  const int height = 14;
  const Bytes input = randomBytes(static_cast<size_t>(width) * height, 9);
  // Each call starts from a fresh copy of the input, because the blur works in place.
  auto blurred = [&](int radius) {
    oZImage8Bit image(plat::Size{static_cast<double>(width), static_cast<double>(height)});
    std::copy(input.begin(), input.end(), image.pixelBuffer());
    image.stackBlur(radius);
    return Bytes(image.pixelBuffer(), image.pixelBuffer() + input.size());
  };
  for (int radius : {1, 3, 8, 254}) {
    EXPECT_EQ(blurred(radius), (Reference{radius, true}.blur(input, width, height, 1, {0}))) << radius;
  }
  // As an unsigned number -3 becomes huge and is then capped at 254. The RGBA members differ: a
  // negative radius leaves the image unchanged, as the last test shows.
  EXPECT_EQ(blurred(-3), blurred(254));
  EXPECT_EQ(blurred(5000), blurred(254));
  EXPECT_EQ(blurred(0), input);
}

TEST(StackBlur, UniformImagesAndZeroRadiusStayUnchanged) {
  oZImage uniform(17, 9);
  oZRGBAColor colour;
  uniform.fillWithColor(oZSetRGBA(colour, 200, 13, 255, 77));
  const Bytes before = pixelsOf(uniform);
  // Table factors may lie slightly above the exact ones, yet uniform values must survive. At 254,
  // 255 * 65025 * 259 / 2^24 is about 255.98, which is cut to 255.
  for (int radius : {1, 7, 254, 255, 600}) {
    uniform.stackBlurImage(radius);
    uniform.stackBlurImageAndAlpha(radius);
    uniform.stackBlurOnlyAlpha(radius);
    ASSERT_EQ(pixelsOf(uniform), before) << radius;
  }
  oZImage noisy = imageWith(randomBytes(8 * 8 * 4, 3), 8, 8);
  const Bytes noisyBefore = pixelsOf(noisy);
  noisy.stackBlurImage(0);
  noisy.stackBlurImageAndAlpha(-4);
  EXPECT_EQ(pixelsOf(noisy), noisyBefore);
  oZImage empty;
  empty.stackBlurImage(10);
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
