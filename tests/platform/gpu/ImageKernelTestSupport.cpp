/*
 * Gives image kernel tests a fixture that turns logged GPU errors into test failures, plus helpers
 * for pictures. A picture made by testPicture can go through uploadMat into a texture and return
 * through downloadMat, and maxDifference reduces two pictures to one number. Both copies pass the
 * Mat's own row step, so padded rows work too.
 */
#include "ImageKernelTestSupport.h"
#include "platform/gpu/Texture.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/foundation/Log.h"

namespace gputest {

void KernelTest::SetUp() {
  GpuTest::SetUp();
  // The sink holds its own shared_ptr to the lines, so they stay alive for as long as the sink
  // does, and the lock lets several threads log at once.
  plat::setLogSink([errors = errors_](plat::LogLevel level, std::string_view message) {
    if (level != plat::LogLevel::Error || !message.starts_with("GPU: ")) return;
    std::lock_guard lock(errors->mutex);
    errors->lines.emplace_back(message);
  });
}

void KernelTest::TearDown() {
  // The sink is replaced before the lines are read, because the loop below takes no lock.
  plat::setLogSink({});
  for (const auto& line : errors_->lines) ADD_FAILURE() << line;
  GpuTest::TearDown();
}

cv::Mat testPicture(int width, int height, int seed) {
  cv::Mat picture(height, width, CV_8UC4);
  cv::RNG rng{uint64_t(seed)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The upper bound is exclusive, so noise is at most 39 and noise * 6 at most 234, which
      // still fits a byte.
      const int noise = rng.uniform(0, 40);
      picture.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uint8_t>(x * 255 / width + noise),
                                              cv::saturate_cast<uint8_t>(y * 255 / height),
                                              uint8_t(noise * 6), uint8_t((x / 7 + y / 5) % 2 ? 255 : 60));
    }
  }
  cv::rectangle(picture, cv::Rect(width / 3, height / 4, width / 5, height / 3),
                cv::Scalar(250, 20, 200, 255), cv::FILLED);
  return picture;
}

std::shared_ptr<plat::gpu::Texture> uploadMat(GpuTest& test, const cv::Mat& mat,
                                              plat::gpu::PixelFormat format, uint32_t usage) {
  plat::gpu::TextureDescriptor descriptor;
  descriptor.pixelFormat = format;
  descriptor.width = uint32_t(mat.cols);
  descriptor.height = uint32_t(mat.rows);
  descriptor.usage = usage;
  descriptor.label = "picture";
  auto texture = test.device_->newTexture(descriptor);
  if (texture) texture->replaceRegion({0, 0, descriptor.width, descriptor.height}, mat.data, mat.step[0]);
  return texture;
}

cv::Mat downloadMat(const plat::gpu::Texture& texture, int type) {
  cv::Mat mat(int(texture.height()), int(texture.width()), type);
  texture.getBytes(mat.data, mat.step[0], {0, 0, texture.width(), texture.height()});
  return mat;
}

double maxDifference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  double largest = 0;
  // minMaxLoc needs a single channel here, so reshape(1) views the channels as extra columns
  // without copying.
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  return largest;
}

}  // namespace gputest
