/*
 * Compares GPU blurs with OpenCV, then checks the cropper's texture coordinates, copied pixels and
 * channel mask, and the CPU view onto image pixels. Source images come from pixel functions, so
 * the expected result can be computed on the CPU from the same function. Most blur work is encoded
 * into a command buffer that the test commits and waits for before it compares the target. The
 * pixel view tests use raw pointers into the image and check clamping, in-place writes and the
 * null results.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <utility>
#include <vector>

#include "EngineTest.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPCVImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "platform/gpu/CommandBuffer.h"

using namespace enginetest;

namespace {

class KPBlurCropperAndPixelViewTest : public EngineTest {};

// A hard-edged 6 x 6 spot on a gradient whose alpha varies too, so errors in position, edges or
// the alpha channel change the result. Up to 40 x 30 the sums stay below 256 (39 * 5 = 195, 120 +
// 39 = 159) and do not wrap.
Rgba spotPixel(int x, int y) {
  const bool spot = x >= 10 && x < 16 && y >= 6 && y < 12;
  return spot ? Rgba{250, 40, 10, 255} : Rgba{uint8_t(x * 5), uint8_t(y * 6), 90, uint8_t(120 + x)};
}

// Reference blur as tightly packed RGBA bytes. Channels are blurred independently, so keeping RGBA
// order instead of OpenCV's usual BGRA has no effect.
std::vector<uint8_t> openCvBlur(int width, int height, const PixelFunction& pixel, double sigma) {
  cv::Mat source(height, width, CV_8UC4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      source.at<cv::Vec4b>(y, x) = cv::Vec4b(p[0], p[1], p[2], p[3]);
    }
  cv::Mat blurred;
  // The zero size lets OpenCV derive the kernel from sigma, and the replicated border repeats edge
  // pixels outward, as the GPU blur is expected to do.
  cv::GaussianBlur(source, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
  return {blurred.data, blurred.data + blurred.total() * 4};
}

}  // namespace

TEST_F(KPBlurCropperAndPixelViewTest, BlurMatchesOpenCvOnEveryPath) {
  struct Case {
    const char* name;
    bool useCIFilter;
    uint32_t targetUsage;
  };
  // Usage 5 is 7 without the bit of value 2, so the last case asks for the fast blur on a target
  // that kernels cannot write directly.
  const Case cases[] = {{"fast", false, 7}, {"fallback", true, 7}, {"target without shader write", false, 5}};
  const auto expected = openCvBlur(24, 18, spotPixel, 2.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KPBlurTool tool;
    tool.setUseCIFilter(c.useCIFilter);
    auto target = KPMetalImage::createWithSizeAndUsage({24, 18}, c.targetUsage);
    auto commandBuffer = context_->newCommandBuffer();
    tool.blurImageBlurRadiusOnTargetCommandBuffer(makeImage(24, 18, spotPixel), 2.5f, target, commandBuffer);
    // The fallback result must already be in the target before the caller's buffer is committed.
    // The check after the commit then shows that committing does not disturb it.
    if (c.useCIFilter) {
      finishGpuWork();  // done without the caller's buffer
      EXPECT_LE(maxDifference(pixels(target), expected), 2);
    }
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    EXPECT_LE(maxDifference(pixels(target), expected), 2);
  }
}

TEST_F(KPBlurCropperAndPixelViewTest, BlursOfOneRadiusOnImagesOfTwoSizesInOneBufferEachMatchOpenCv) {
  // The second radius takes the reduced path.
  for (const float sigma : {2.5f, 8.0f}) {
    SCOPED_TRACE(sigma);
    const std::array<std::pair<int, int>, 2> sizes{std::pair{24, 18}, std::pair{40, 30}};
    // Both blurs are encoded before anything is committed. A resource reused for an equal radius,
    // without regard to image size, would make one of the targets differ from its reference.
    auto commandBuffer = context_->newCommandBuffer();
    std::vector<std::shared_ptr<KPMetalImage>> targets;
    for (const auto& [width, height] : sizes) {
      targets.push_back(KPMetalImage::createWithSizeAndUsage({double(width), double(height)}, 7));
      KPBlurTool tool;
      tool.setUseCIFilter(false);
      tool.blurImageBlurRadiusOnTargetCommandBuffer(makeImage(width, height, spotPixel), sigma,
                                                    targets.back(), commandBuffer);
    }
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    for (size_t i = 0; i < sizes.size(); ++i) {
      const auto [width, height] = sizes[i];
      EXPECT_LE(maxDifference(pixels(targets[i]), openCvBlur(width, height, spotPixel, sigma)), 2) << width;
    }
  }
}

TEST_F(KPBlurCropperAndPixelViewTest, FallbackIsChosenWhereTheFastBlurIsNotSupported) {
  oZCommon::setGPUKernelSupportQuery([] { return false; });
  // EXPECT rather than ASSERT lets the test go on after a failure, so the stubbed query is still
  // removed and cannot leak into later tests.
  EXPECT_TRUE(KPBlurTool().useCIFilter());
  oZCommon::setGPUKernelSupportQuery(nullptr);
}

// With uniform red, samples beyond the border that counted as black or transparent would darken
// the corner at (0, 0). Repeating edge pixels leaves the colour exactly unchanged.
TEST_F(KPBlurCropperAndPixelViewTest, BlurNearTheEdgeUsesEdgePixels) {
  auto red = makeFilled(16, 16, {255, 0, 0, 255});
  auto target = KPMetalImage::createWithSizeAndUsage({16, 16}, 7);
  KPBlurTool tool;
  tool.blurImageBlurRadiusOnTarget(red, 6.0f, target);
  EXPECT_EQ(at(pixels(target), 16, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at(pixels(target), 16, 15, 8), (Rgba{255, 0, 0, 255}));
}

TEST_F(KPBlurCropperAndPixelViewTest, TextureCoordinatesOfCropRectangles) {
  const auto whole =
      KPMetalImageCropper::computeTextureCoordinatesOfImageSizeForCropRect({8, 4}, {0, 0, 8, 4});
  EXPECT_EQ(whole, (std::array<float, 8>{0, 0, 1, 0, 0, 1, 1, 1}));
  // Corners run top left, top right, bottom left, bottom right. Here left is 2 / 8 = 0.25, right
  // (2 + 4) / 8 = 0.75, top 1 / 4 = 0.25 and bottom (1 + 2) / 4 = 0.75, which floats hold exactly.
  const auto part =
      KPMetalImageCropper::computeTextureCoordinatesOfImageSizeForCropRect({8, 4}, {2, 1, 4, 2});
  EXPECT_EQ(part, (std::array<float, 8>{0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f}));
}

TEST_F(KPBlurCropperAndPixelViewTest, CropCopiesTheRectangle) {
  KPMetalImageCropper cropper;
  ASSERT_TRUE(cropper.hasPipeline());
  auto source = makeImage(8, 6, patternPixel);
  auto whole = cropper.cropImageWithCropRect(source, {0, 0, 8, 6});
  EXPECT_EQ(pixels(whole), pixels(source));  // returned already finished

  auto part = cropper.cropImageWithCropRect(source, {2, 1, 3, 2});
  ASSERT_EQ(part->size().width, 3.0);
  ASSERT_EQ(part->size().height, 2.0);
  const auto result = pixels(part);
  // The crop starts at (2, 1), so result pixel (2, 1) must come from source pixel (4, 2).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(at(result, 3, x, y), patternPixel(x + 2, y + 1)) << x << "," << y;

  // A width below one pixel still gives an image one pixel wide, not an empty one.
  EXPECT_EQ(cropper.cropImageWithCropRect(source, {1, 1, 0.5, 2})->size().width, 1.0);
}

TEST_F(KPBlurCropperAndPixelViewTest, CropperWriteMaskLimitsChannels) {
  KPMetalImageCropper alphaOnly(plat::gpu::ColorWriteMask::Alpha);
  auto target = makeFilled(4, 4, {7, 8, 9, 10});
  alphaOnly.cropImageWithCropRectOnTarget(makeFilled(4, 4, {100, 110, 120, 130}), {0, 0, 4, 4}, target);
  // Colour stays 7, 8, 9 from the target and alpha becomes 130 from the source, so the pass must
  // also keep the target's old contents rather than clear them.
  EXPECT_EQ(at(pixels(target), 4, 3, 3), (Rgba{7, 8, 9, 130}));
}

TEST_F(KPBlurCropperAndPixelViewTest, PixelViewClampsCoordinates) {
  auto image = KPMetalImage::createCoreVideoImageWithSize({5, 4});
  image->copyImageWaitUntilCompleted(makeImage(5, 4, patternPixel), true);
  {
    KPCVImage view(image);
    ASSERT_TRUE(view.hasPixels());
    EXPECT_EQ(view.size().width, 5.0);
    EXPECT_EQ(view.extraBytes(), 0);
    struct Case {
      int x, y, expectedX, expectedY;
    };
    // Coordinates outside the 5 x 4 image move to the nearest edge: (2, 9) reads row 3 and (9, -1)
    // reads (4, 0).
    for (const Case c :
         {Case{0, 0, 0, 0}, Case{4, 3, 4, 3}, Case{-5, 2, 0, 2}, Case{2, 9, 2, 3}, Case{9, -1, 4, 0}}) {
      const uint8_t* p = view.getPixelY(c.x, c.y);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), patternPixel(c.expectedX, c.expectedY)) << c.x << "," << c.y;
    }
    view.getPixelY(1, 1)[0] = 42;  // the view writes in place
    view.destroy();
    EXPECT_EQ(view.getPixelY(0, 0), nullptr);
  }
  // Copying the image after the view is destroyed shows that the 42 reached the image itself.
  auto copy = makeFilled(5, 4, {0, 0, 0, 0});
  copy->copyImageWaitUntilCompleted(image, true);
  EXPECT_EQ(at(pixels(copy), 5, 1, 1)[0], 42);

  KPCVImage notPixelBuffer(makeFilled(2, 2, {1, 2, 3, 4}));
  EXPECT_FALSE(notPixelBuffer.hasPixels());
  EXPECT_EQ(notPixelBuffer.getPixelY(0, 0), nullptr);
}

TEST_F(KPBlurCropperAndPixelViewTest, PixelViewOfACpuImage) {
  auto cpu = std::make_shared<oZImage>(3, 2);
  cpu->setPixelAndAlphaXY(oZRGBAColor{{9, 8, 7, 6}}, 2, 1);
  KPCVImage view(cpu);
  EXPECT_EQ(view.extraBytes(), 0);
  // Equal pointers, not just equal values, show that the view refers to the image's own memory.
  // (7, 7) clamps to the last pixel, (2, 1).
  EXPECT_EQ(view.getPixelY(7, 7), cpu->getPixelY(2, 1));
  EXPECT_EQ(view.getPixelY(7, 7)[3], 6);
}
