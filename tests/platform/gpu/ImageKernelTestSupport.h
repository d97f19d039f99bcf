#pragma once

#include <opencv2/core.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GpuTestFixture.h"

namespace gputest {

// A kernel that raises a GL error or fails to build still hands back a
// picture; every such line of the GPU layer fails the test.
class KernelTest : public GpuTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  struct ErrorLines {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<ErrorLines> errors_ = std::make_shared<ErrorLines>();
};

// A reproducible RGBA8 test picture: smooth gradients, a few hard edges and noise.
cv::Mat testPicture(int width, int height, int seed);
std::shared_ptr<plat::gpu::Texture> uploadMat(GpuTest& test, const cv::Mat& mat,
                                              plat::gpu::PixelFormat format, uint32_t usage = 7);
cv::Mat downloadMat(const plat::gpu::Texture& texture, int type);
// Largest absolute channel difference.
double maxDifference(const cv::Mat& a, const cv::Mat& b);

}  // namespace gputest
