/*
 * Gives the brush tests their pixel helpers and a GPU fixture. Tests describe a picture as a
 * function of x and y, makeCpuImage turns it into a CPU image, upload moves that to the GPU, and
 * download with pixelAt reads results back. The fixture sets up the data folder and context before
 * each test and waits for the GPU before resetting the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "support/Reports.h"
#include "support/TempDir.h"

namespace inpainttest {

using Rgba = std::array<uint8_t, 4>;
using PixelFunction = std::function<Rgba(int x, int y)>;

// A CPU image holding the pixels of `pixel`.
inline oZImage makeCpuImage(int width, int height, const PixelFunction& pixel) {
  oZImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba value = pixel(x, y);
      // getPixelY points at the pixel's four channel bytes, which are filled in Rgba order.
      std::copy(value.begin(), value.end(), image.getPixelY(x, y));
    }
  }
  return image;
}

inline Rgba pixelAt(const oZImage& image, int x, int y) {
  const uint8_t* p = image.getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

inline std::filesystem::path screenshotPath(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots" / "brushes";
  // Succeeds when the folder already exists, so tests can call this repeatedly. The path depends
  // on the working directory.
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

// The engine's context on the headless device, a fresh data folder, and
// every report a test does not take failing it.
class InpaintGpuTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Set before the context is requested, so anything that looks up the data folder from here on
    // gets the temporary one.
    plat::Paths::setDataDirectory(dataDir_.path());
    context_ = KPMetalContext::defaultContext();
    // A fatal failure here skips the test body, but TearDown still runs, hence its own null
    // checks.
    ASSERT_TRUE(context_ && context_->device()) << "no headless GPU device";
  }
  void TearDown() override {
    if (context_ && context_->device()) {
      auto commandBuffer = context_->newCommandBuffer();
      // The buffer is empty: it is committed only to be waited on, so the test does not end ahead
      // of the GPU.
      commandBuffer->commit();
      commandBuffer->waitUntilCompleted();
    }
    plat::Paths::setDataDirectory({});
  }

  // An image (read, write, render) holding the CPU pixels.
  static std::shared_ptr<KPMetalImage> upload(const oZImage& pixels) {
    auto image = KPMetalImage::createWithSizeAndUsage(pixels.size(), KPMetalImage::kReadWriteRenderUsage);
    image->updateTexture(pixels);
    return image;
  }
  static std::shared_ptr<oZImage> download(const std::shared_ptr<KPMetalImage>& image) {
    return image->getPixelRepresentation();
  }

  // Declared first and therefore destroyed last, so the folder outlives the context pointer and
  // the report checks.
  testsupport::TempDir dataDir_;
  std::shared_ptr<KPMetalContext> context_;
  testsupport::ExpectedReports reports_;
};

}  // namespace inpainttest
