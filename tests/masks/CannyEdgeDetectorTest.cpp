// The GPU edge map on small images: nothing on a flat image, a one-pixel
// line on a step, and weak edges kept only where they touch strong ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

#include "core/oZImage.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPCannyEdgeDetector.h"
#include "masks/KPDirMaxSuppressFilter.h"
#include "masks/KPSobelFilter.h"
#include "masks/KPWeakPixelInclusionFilter.h"
#include "masks/MaskTestImages.h"
#include "support/EditorStateTest.h"

namespace {

using namespace masktest;

constexpr int kEdgeSide = 32;

class CannyEdgeDetectorTest : public EditorStateTest {
 protected:
  // The red bytes of the edge map of a grey image.
  static std::vector<uint8_t> edgesOf(const std::function<uint8_t(int, int)>& grey) {
    const auto source = makeImage(kEdgeSide, kEdgeSide, [&](int x, int y) {
      const uint8_t v = grey(x, y);
      return Rgba{v, v, v, 255};
    });
    const auto target =
        KPMetalImage::createWithSizeAndUsage({kEdgeSide, kEdgeSide}, KPMetalImage::kReadWriteRenderUsage);
    const auto detector = std::make_shared<KPCannyEdgeDetector>(7, nullptr);
    detector->filterImageOnTarget(source, target);
    const auto pixels = target->getPixelRepresentation();
    std::vector<uint8_t> red;
    for (int y = 0; y < kEdgeSide; ++y)
      for (int x = 0; x < kEdgeSide; ++x) red.push_back(pixels->getPixelY(x, y)[0]);
    return red;
  }
  static int edgesInRows(const std::vector<uint8_t>& red, int from, int to) {
    int count = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < kEdgeSide; ++x) count += red[size_t(y) * kEdgeSide + size_t(x)] > 0;
    return count;
  }
};

TEST_F(CannyEdgeDetectorTest, FlatImageHasNoEdge) {
  EXPECT_EQ(edgesInRows(edgesOf([](int, int) { return 140; }), 0, kEdgeSide), 0);
}

TEST_F(CannyEdgeDetectorTest, StepEdgeGivesAOnePixelLine) {
  const auto red = edgesOf([](int x, int) { return x < 16 ? 0 : 255; });
  int column = -1;
  for (int y = 0; y < kEdgeSide; ++y) {
    std::vector<int> set;
    for (int x = 0; x < kEdgeSide; ++x) {
      const uint8_t v = red[size_t(y) * kEdgeSide + size_t(x)];
      EXPECT_TRUE(v == 0 || v == 255) << "two-valued at " << x << ", " << y;
      if (v) set.push_back(x);
    }
    ASSERT_EQ(set.size(), 1u) << "row " << y;
    if (column < 0) column = set[0];
    EXPECT_EQ(set[0], column) << "a straight line";
    EXPECT_TRUE(column == 15 || column == 16);
  }
}

TEST_F(CannyEdgeDetectorTest, WeakEdgesSurviveOnlyNextToStrongOnes) {
  // Contrast 0.1 gives a magnitude between the thresholds; 0.5 one above.
  EXPECT_EQ(edgesInRows(edgesOf([](int x, int) { return x < 16 ? 128 : 153; }), 0, kEdgeSide), 0)
      << "a weak edge alone";
  const auto red = edgesOf([](int x, int y) { return x < 16 ? 128 : y < 12 ? 255 : 153; });
  EXPECT_EQ(edgesInRows(red, 0, 8), 8) << "the strong part, one pixel a row";
  EXPECT_EQ(edgesInRows(red, 20, kEdgeSide), 0) << "weak pixels far from strong ones";
}

// The target that takes the blur itself (shader-writable) saves a pass; one
// that does not goes the long way. Both give the same bytes, alpha included.
TEST_F(CannyEdgeDetectorTest, TargetsWithAndWithoutShaderWriteGetTheSameMap) {
  const auto source = makeImage(kEdgeSide, kEdgeSide, [](int x, int y) {
    const auto v = uint8_t((x / 8 + y / 8) % 2 ? 250 - x : y);
    return Rgba{v, v, uint8_t(v / 2 + x), uint8_t(100 + y * 4)};
  });
  const plat::Size size{kEdgeSide, kEdgeSide};
  const auto writable = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  const auto renderOnly = KPMetalImage::createWithSize(size);
  const auto detector = std::make_shared<KPCannyEdgeDetector>(7, nullptr);
  for (int run = 0; run < 2; ++run) {
    detector->filterImageOnTarget(source, writable);
    detector->filterImageOnTarget(source, renderOnly);
    const auto fast = writable->getPixelRepresentation(), slow = renderOnly->getPixelRepresentation();
    ASSERT_TRUE(fast && slow);
    const size_t bytes = size_t(kEdgeSide) * kEdgeSide * 4;
    EXPECT_TRUE(std::equal(fast->pixelArray(), fast->pixelArray() + bytes, slow->pixelArray()))
        << "run " << run << " (the second reuses the detector's passes)";
    int edges = 0;
    for (size_t i = 0; i < bytes; i += 4) edges += fast->pixelArray()[i] > 0;
    EXPECT_GT(edges, 0) << "a map with edges in it";
  }
}

// The gradient pass stores the Sobel magnitude over 4 in red and the
// direction's sector in green as (sector + 0.5) / 4, each a byte: steps of
// 100 levels across the four directions, read where the step is.
TEST_F(CannyEdgeDetectorTest, GradientPassStoresMagnitudeAndSector) {
  struct Case {
    const char* what;
    std::function<bool(int, int)> high;
    uint8_t magnitude, sector;
  };
  // A straight step: |g| = 4 * 100 / 255 of full scale; a diagonal one:
  // 3 * sqrt(2) * 100 / 255.
  const Case cases[] = {
      {"left to right", [](int x, int) { return x >= 4; }, 100, 32},
      {"diagonal down-right", [](int x, int y) { return x + y >= 8; }, 106, 96},
      {"top to bottom", [](int, int y) { return y >= 4; }, 100, 159},
      {"diagonal up-right", [](int x, int y) { return x >= y; }, 106, 223},
  };
  constexpr int kSide = 8;
  for (const Case& c : cases) {
    const auto source = makeImage(kSide, kSide, [&](int x, int y) {
      const uint8_t v = c.high(x, y) ? 100 : 0;
      return Rgba{v, v, v, 255};
    });
    const auto target =
        KPMetalImage::createWithSizeAndUsage({kSide, kSide}, KPMetalImage::kReadWriteRenderUsage);
    std::make_shared<KPSobelFilter>(15, nullptr)->filterImageOnTarget(source, target);
    const auto pixels = target->getPixelRepresentation();
    ASSERT_TRUE(pixels) << c.what;
    const uint8_t* at = pixels->getPixelY(4, 4);
    EXPECT_EQ(int(at[0]), int(c.magnitude)) << c.what;
    EXPECT_EQ(int(at[1]), int(c.sector)) << c.what;
  }
}

// The detector runs its stages on grouped rows, four to a fragment; it must
// give the bytes of the same stages run one plain pass each (blur, gradient,
// suppression, inclusion into the blurred image), on heights that are and are
// not multiples of four, with the channel masks its users take and ones that
// leave colour channels to the blur.
TEST_F(CannyEdgeDetectorTest, GroupedStagesGiveThePlainPassesBytes) {
  struct Case {
    int width, height, channels;
  };
  const Case cases[] = {{61, 37, 7},  {64, 64, 7}, {5, 7, 7},  {130, 9, 15},
                        {33, 30, 15}, {61, 37, 1}, {130, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", channels " << c.channels);
    std::mt19937 random(uint32_t(c.width * 1000 + c.height));
    std::uniform_int_distribution<int> noise(-40, 40);
    // Blocks of contrasts on both sides of the thresholds, with noise.
    const auto source = makeImage(c.width, c.height, [&](int x, int y) {
      const int base = ((x / 6) * 37 + (y / 5) * 91) % 256;
      const auto value = [&](int offset) {
        return uint8_t(std::clamp(base + offset + noise(random), 0, 255));
      };
      return Rgba{value(0), value(20), value(-30), uint8_t(60 + (x * 7 + y * 3) % 190)};
    });
    const plat::Size size{double(c.width), double(c.height)};
    const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    const auto blurred = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
    const auto gradients = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
    const auto marks = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
    KPBlurTool().blurImageBlurRadiusOnTargetCommandBuffer(source, KPCannyEdgeDetector::kBlurRadius, blurred,
                                                          commandBuffer);
    // The gradient and the suppression write every channel the next stage
    // reads; only the inclusion writes the chosen channels.
    const auto sobel = std::make_shared<KPSobelFilter>(15, nullptr);
    const auto suppress = std::make_shared<KPDirMaxSuppressFilter>(15, nullptr);
    suppress->setFilterValueForParam(KPCannyEdgeDetector::kLowerThreshold, kKPImageFilterLowerThreshold);
    suppress->setFilterValueForParam(KPCannyEdgeDetector::kUpperThreshold, kKPImageFilterUpperThreshold);
    const auto include = std::make_shared<KPWeakPixelInclusionFilter>(c.channels, nullptr);
    sobel->filterImageOnTargetCommandBuffer(blurred, gradients, commandBuffer);
    suppress->filterImageOnTargetCommandBuffer(gradients, marks, commandBuffer);
    include->filterImageOnTargetCommandBuffer(marks, blurred, commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();

    const auto target = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
    std::make_shared<KPCannyEdgeDetector>(c.channels, nullptr)->filterImageOnTarget(source, target);
    finishGpuWork();
    const auto plain = blurred->texture()->readAll(), grouped = target->texture()->readAll();
    ASSERT_EQ(grouped.size(), plain.size());
    size_t differing = 0, first = plain.size(), edges = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
      if (plain[i] != grouped[i] && differing++ == 0) first = i;
      edges += i % 4 == 0 && plain[i] == 255;
    }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4 << ", channel " << first % 4 << ": "
                             << int(plain[first % plain.size()]) << " against "
                             << int(grouped[first % plain.size()]);
    EXPECT_GT(edges, 0u) << "a map with edges in it";
  }
}

// The map stores its result in the target's own format: a one-channel
// target gets the red channel of the colour target's map, 1.0 on an edge,
// from one detector that serves both formats in turn.
TEST_F(CannyEdgeDetectorTest, SingleChannelTargetsGetTheRedOfTheColourMap) {
  constexpr int kWidth = 45, kHeight = 37;
  const auto source = makeImage(kWidth, kHeight, [](int x, int y) {
    const auto v = uint8_t((x / 8 + y / 8) % 2 ? 250 - x : y);
    return Rgba{v, v, uint8_t(v / 2 + x), 255};
  });
  const plat::Size size{kWidth, kHeight};
  const auto detector = std::make_shared<KPCannyEdgeDetector>(15, nullptr);
  const auto colour = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  detector->filterImageOnTarget(source, colour);
  const auto colourBytes = colour->texture()->readAll();
  ASSERT_EQ(colourBytes.size(), size_t(kWidth) * kHeight * 4);
  size_t edges = 0;
  for (size_t i = 0; i < colourBytes.size(); i += 4) edges += colourBytes[i] == 255;
  EXPECT_GT(edges, 0u) << "a map with edges in it";

  struct Case {
    plat::gpu::PixelFormat format;
    std::function<float(const std::vector<uint8_t>&, size_t)> red;
  };
  const Case cases[] = {
      {plat::gpu::PixelFormat::R8Unorm,
       [](const std::vector<uint8_t>& bytes, size_t i) { return bytes[i] / 255.0f; }},
      {plat::gpu::PixelFormat::R32Float,
       [](const std::vector<uint8_t>& bytes, size_t i) {
         float value = 0;
         std::memcpy(&value, bytes.data() + 4 * i, sizeof(value));
         return value;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format));
    const auto target = KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
        size, c.format, KPMetalImage::kReadWriteRenderUsage);
    detector->filterImageOnTarget(source, target);
    const auto bytes = target->texture()->readAll();
    ASSERT_FALSE(bytes.empty());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
      if (c.red(bytes, i) != colourBytes[4 * i] / 255.0f && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first;
  }
}

}  // namespace
