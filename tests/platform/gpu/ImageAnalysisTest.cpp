/*
 * Compares the distance transform, Lanczos scaling, histogram and histogram matching kernels with
 * references computed by OpenCV from the same pictures. Mats are uploaded as textures, the kernels
 * are encoded into a command buffer, and results are read only once that buffer has been committed
 * and has completed. Tests that provoke a refused encode take its validation report from reports_,
 * since a report left there fails the test.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstring>

#include "ImageKernelTestSupport.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/DistanceTransform.h"
#include "platform/gpu/HistogramMatcher.h"
#include "platform/gpu/ImageHistogram.h"
#include "platform/gpu/LanczosScale.h"

using namespace plat::gpu;

namespace {

class ImageAnalysisTest : public gputest::KernelTest {
 protected:
  // Textures and buffers written by the encoded kernels may be read only after this returns.
  void finish(const std::shared_ptr<CommandBuffer>& commandBuffer) {
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  }
  cv::Mat distances(const cv::Mat& seeds) {
    auto source = gputest::uploadMat(*this, seeds, PixelFormat::R8Unorm);
    auto destination = makeTexture(uint32_t(seeds.cols), uint32_t(seeds.rows), PixelFormat::R32Float);
    auto commandBuffer = queue_->commandBuffer();
    DistanceTransform transform(device_);
    EXPECT_TRUE(transform.encode(commandBuffer, source, destination));
    finish(commandBuffer);
    return gputest::downloadMat(*destination, CV_32FC1);
  }
};

}  // namespace

// Exact distances: within 0.001 pixels in R32Float.
TEST_F(ImageAnalysisTest, DistanceTransformMatchesOpenCvsExactTransform) {
  cv::Mat seeds = cv::Mat::zeros(37, 53, CV_8UC1);
  cv::circle(seeds, cv::Point(20, 15), 6, cv::Scalar(255), cv::FILLED);
  // Seeds of 1, 200 and 255 show that every nonzero value counts as a seed, with no threshold in
  // between.
  seeds.at<uint8_t>(33, 50) = 1;
  seeds.at<uint8_t>(2, 45) = 200;
  const cv::Mat ours = distances(seeds);
  cv::Mat reference;
  // OpenCV measures the distance to the nearest zero pixel, so the mask is inverted: seeds become
  // 0 and everything else 255.
  cv::distanceTransform(seeds == 0, reference, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  EXPECT_LE(gputest::maxDifference(ours, reference), 1e-3);

  const cv::Mat none = distances(cv::Mat::zeros(5, 6, CV_8UC1));
  double smallest = 0;
  cv::minMaxLoc(none, &smallest);
  // With no seed to measure from, checking the minimum proves that no pixel holds less than the
  // marker value.
  EXPECT_EQ(smallest, DistanceTransform::kNoSeedDistance);
}

TEST_F(ImageAnalysisTest, DistanceTransformIntoHalfFloats) {
  cv::Mat seeds = cv::Mat::zeros(20, 30, CV_8UC1);
  seeds.at<uint8_t>(0, 0) = 255;
  auto source = gputest::uploadMat(*this, seeds, PixelFormat::R8Unorm);
  auto destination = makeTexture(30, 20, PixelFormat::R16Float);
  auto commandBuffer = queue_->commandBuffer();
  DistanceTransform transform(device_);
  ASSERT_TRUE(transform.encode(commandBuffer, source, destination));
  // The default RGBA8Unorm destination is refused with one report, and the encode already in this
  // command buffer must still deliver its distances.
  EXPECT_FALSE(transform.encode(commandBuffer, source, makeTexture(30, 20)));
  finish(commandBuffer);
  EXPECT_EQ(reports_.takeValidation(ValidationCode::UnsupportedPixelFormat), 1);
  cv::Mat halfs = gputest::downloadMat(*destination, CV_16FC1), values;
  halfs.convertTo(values, CV_32F);
  // The corner farthest from the seed is about 34.67 away. Half floats between 32 and 64 are
  // 0.03125 apart, so rounding alone can cost nearly 0.016; near 5 the steps are finer and the
  // tolerance is tighter.
  EXPECT_NEAR(values.at<float>(19, 29), std::hypot(19.0f, 29.0f), 0.02);
  EXPECT_NEAR(values.at<float>(3, 4), 5.0f, 0.01);
}

// Upscaling with four lobes is OpenCV's Lanczos-4 interpolation (8-bit
// rounding of the reference allows 2 levels); shrinking a smooth picture
// agrees with area averaging within a few levels. Whole ratios up to 4 take
// their weights from the program text, others compute them per pixel: both
// sides of that switch are checked. Shrinking rows by 4 gives four outputs per
// fragment, read back by either kind of column pass.
TEST_F(ImageAnalysisTest, LanczosScaleMatchesOpenCv) {
  const cv::Mat picture = gputest::testPicture(23, 17, 5);
  cv::Mat smooth;
  cv::GaussianBlur(gputest::testPicture(96, 64, 6), smooth, cv::Size(0, 0), 6.0);
  struct Case {
    const cv::Mat& source;
    int lobes;
    cv::Size size;
    int interpolation;
    double tolerance;
  };
  // From 23 x 17, the sizes 46 x 34, 92 x 68 and 115 x 85 are ratios of 2, 4 and 5, while 61 x 40
  // is not whole. From 96 x 64, 24 x 13 mixes a whole ratio of 4 across with about 4.92 down.
  const Case cases[] = {
      {picture, 4, {61, 40}, cv::INTER_LANCZOS4, 2.0}, {picture, 4, {46, 34}, cv::INTER_LANCZOS4, 2.0},
      {picture, 4, {92, 68}, cv::INTER_LANCZOS4, 2.0}, {picture, 4, {115, 85}, cv::INTER_LANCZOS4, 2.0},
      {smooth, 3, {24, 16}, cv::INTER_AREA, 4.0},      {smooth, 3, {48, 32}, cv::INTER_AREA, 4.0},
      {smooth, 3, {19, 13}, cv::INTER_AREA, 4.0},      {smooth, 3, {24, 13}, cv::INTER_AREA, 4.0},
  };
  for (const auto& [input, lobes, size, interpolation, tolerance] : cases) {
    LanczosScale scale(device_, lobes);
    auto source = gputest::uploadMat(*this, input, PixelFormat::RGBA8Unorm);
    auto scaled = makeTexture(uint32_t(size.width), uint32_t(size.height));
    auto commandBuffer = queue_->commandBuffer();
    ASSERT_TRUE(scale.encode(commandBuffer, source, scaled));
    finish(commandBuffer);
    cv::Mat reference;
    cv::resize(input, reference, size, 0, 0, interpolation);
    // OpenCV reflects at the borders where we repeat the edge pixel.
    const int margin = size.width > input.cols ? 4 * size.width / input.cols : 0;
    // Going from 23 to 61 columns gives a margin of 4 * 61 / 23 = 10, so the middle 41 x 20 pixels
    // are compared; when shrinking, the margin is 0 and the whole image counts.
    const cv::Rect inside(margin, margin, size.width - 2 * margin, size.height - 2 * margin);
    const cv::Mat ours = gputest::downloadMat(*scaled, CV_8UC4);
    EXPECT_LE(gputest::maxDifference(ours(inside), reference(inside)), tolerance) << size;
  }
}

TEST_F(ImageAnalysisTest, HistogramCountsEveryChannelLikeOpenCv) {
  const cv::Mat picture = gputest::testPicture(71, 45, 7);
  auto source = gputest::uploadMat(*this, picture, PixelFormat::RGBA8Unorm);
  auto histogram = device_->newBuffer(512 + ImageHistogram::kHistogramBytes);
  // Filling the buffer with ones exposes a kernel that adds to old contents or leaves empty bins
  // unwritten.
  std::memset(histogram->contents(), 0xff, histogram->length());
  ImageHistogram counter(device_);
  auto commandBuffer = queue_->commandBuffer();
  ASSERT_TRUE(counter.encode(commandBuffer, source, histogram, 512));
  // The buffer ends one histogram after offset 512, so starting at 1024 would run 512 bytes past
  // its end.
  EXPECT_FALSE(counter.encode(commandBuffer, source, histogram, 1024));
  finish(commandBuffer);
  EXPECT_EQ(reports_.takeValidation(ValidationCode::BadBuffer), 1);
  const auto* counts =
      reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(histogram->contents()) + 512);
  std::vector<cv::Mat> channels;
  cv::split(picture, channels);
  for (int c = 0; c < 4; ++c) {
    cv::Mat reference;
    const int bins = 256;
    // The upper bound is exclusive, so 256 is needed for the value 255 to be counted.
    const float range[] = {0, 256};
    const float* ranges = range;
    // OpenCV returns counts as floats; the picture has only 71 * 45 = 3195 pixels, which floats
    // hold exactly, so the bins can be compared for equality.
    cv::calcHist(&channels[size_t(c)], 1, nullptr, cv::Mat(), reference, 1, &bins, &ranges);
    // Channels follow one another with 256 counts each: bin 10 of channel 2 is at index 522.
    for (int b = 0; b < 256; ++b)
      EXPECT_EQ(counts[c * 256 + b], uint32_t(reference.at<float>(b))) << c << "/" << b;
  }
}

TEST_F(ImageAnalysisTest, HistogramMatcherMapsCumulativeShares) {
  const cv::Mat picture = gputest::testPicture(64, 48, 8);
  cv::Mat target;
  cv::GaussianBlur(gputest::testPicture(40, 40, 9), target, cv::Size(0, 0), 3.0);
  auto source = gputest::uploadMat(*this, picture, PixelFormat::RGBA8Unorm);
  auto desired = gputest::uploadMat(*this, target, PixelFormat::RGBA8Unorm);
  auto output = makeTexture(64, 48);
  auto sourceHistogram = device_->newBuffer(ImageHistogram::kHistogramBytes);
  auto desiredHistogram = device_->newBuffer(ImageHistogram::kHistogramBytes);
  ImageHistogram counter(device_);
  HistogramMatcher matcher(device_);
  auto commandBuffer = queue_->commandBuffer();
  // Order matters within the command buffer: both histograms are counted before the transform is
  // derived from them, and the matcher needs that transform before it maps the source.
  counter.encode(commandBuffer, source, sourceHistogram);
  counter.encode(commandBuffer, desired, desiredHistogram);
  ASSERT_TRUE(matcher.encodeTransform(commandBuffer, sourceHistogram, desiredHistogram));
  ASSERT_TRUE(matcher.encode(commandBuffer, source, output));
  finish(commandBuffer);

  // Reference: OpenCV histograms, the same cumulative rule, applied by cv::LUT.
  std::vector<cv::Mat> sourceChannels, desiredChannels, mapped(4);
  cv::split(picture, sourceChannels);
  cv::split(target, desiredChannels);
  const int bins = 256;
  const float range[] = {0, 256};
  const float* ranges = range;
  for (size_t c = 0; c < 4; ++c) {
    cv::Mat hs, hd;
    cv::calcHist(&sourceChannels[c], 1, nullptr, cv::Mat(), hs, 1, &bins, &ranges);
    cv::calcHist(&desiredChannels[c], 1, nullptr, cv::Mat(), hd, 1, &bins, &ranges);
    cv::Mat table(1, 256, CV_8U);
    // Both sums are shares of the pixel total rather than counts, because the pictures differ in
    // size (64 x 48 and 40 x 40).
    double s = 0, d = hd.at<float>(0) / cv::sum(hd)[0];
    int level = 0;
    // Each source level maps to the first target level whose cumulative share reaches its own.
    // With target shares 0.1, 0.2 and 0.7, a source sum of 0.25 passes 0.1 and stops at level 1,
    // where the sum is 0.3. Both sums only grow, so level never has to step back. The 1e-6 keeps
    // rounding from forcing an extra step, and the limit of 255 keeps the index inside the
    // histogram.
    for (int i = 0; i < 256; ++i) {
      s += hs.at<float>(i) / cv::sum(hs)[0];
      while (level < 255 && d < s - 1e-6) d += hd.at<float>(++level) / cv::sum(hd)[0];
      table.at<uint8_t>(i) = uint8_t(level);
    }
    cv::LUT(sourceChannels[c], table, mapped[c]);
  }
  cv::Mat reference;
  cv::merge(mapped, reference);
  const cv::Mat ours = gputest::downloadMat(*output, CV_8UC4);
  cv::Mat differing;
  // Viewing the four channels as one lets countNonZero, which takes single-channel input, count
  // differing channel values instead of pixels.
  cv::compare(ours.reshape(1), reference.reshape(1), differing, cv::CMP_NE);
  // Float rounding at exact ties may move a level by one.
  EXPECT_LE(gputest::maxDifference(ours, reference), 1.0);
  // One percent of the values may differ: 3072 pixels times 4 channels, divided by 100, allows
  // 122.
  EXPECT_LE(cv::countNonZero(differing), int(ours.total() * 4 / 100));
  // The output's channel means follow the desired image's.
  cv::Scalar oursMean = cv::mean(ours), desiredMean = cv::mean(target);
  // A loose check against the desired picture itself, independent of the table built above; the
  // fourth channel is left out.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(oursMean[c], desiredMean[c], 12.0) << c;
}
