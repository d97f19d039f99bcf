#pragma once

#include <opencv2/core.hpp>

#include <memory>

#include "GpuTestFixture.h"

namespace gputest {

// A reproducible RGBA8 test picture: smooth gradients, a few hard edges and noise.
cv::Mat testPicture(int width, int height, int seed);
std::shared_ptr<plat::gpu::Texture> uploadMat(GpuTest& test, const cv::Mat& mat,
                                              plat::gpu::PixelFormat format, uint32_t usage = 7);
cv::Mat downloadMat(const plat::gpu::Texture& texture, int type);
// Largest absolute channel difference.
double maxDifference(const cv::Mat& a, const cv::Mat& b);

}  // namespace gputest
