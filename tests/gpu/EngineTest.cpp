/*
 * Sets up and tears down the GPU context and data folder around a test, and moves pixels between
 * CPU and GPU. Tests build images from a function of x and y, draw, then read the bytes back and
 * compare them.
 */
#include "EngineTest.h"

#include <algorithm>
#include <cstdlib>

#include "core/oZImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"

namespace enginetest {

void EngineTest::SetUp() {
  plat::Paths::setDataDirectory(dataDir_.path());
  context_ = KPMetalContext::defaultContext();
  ASSERT_TRUE(context_ && context_->device()) << "no headless GPU device";
}

// Runs even when the assertion in SetUp has failed, hence the second check of the context. The
// wait comes before the folder is unset.
void EngineTest::TearDown() {
  if (context_ && context_->device()) finishGpuWork();
  plat::Paths::setDataDirectory({});
}

std::shared_ptr<KPMetalImage> EngineTest::makeImage(int width, int height, const PixelFunction& pixel) {
  oZImage cpu(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba value = pixel(x, y);
      std::copy(value.begin(), value.end(), cpu.getPixelY(x, y));
    }
  }
  return KPMetalImage::createWithImage(cpu);
}

std::shared_ptr<KPMetalImage> EngineTest::makeFilled(int width, int height, Rgba color) {
  return makeImage(width, height, [color](int, int) { return color; });
}

std::vector<uint8_t> EngineTest::pixels(const std::shared_ptr<KPMetalImage>& image) {
  return image->texture() ? image->texture()->readAll() : std::vector<uint8_t>{};
}

Rgba EngineTest::at(const std::vector<uint8_t>& pixels, int width, int x, int y) {
  const size_t offset = (size_t(y) * size_t(width) + size_t(x)) * 4;
  return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

// An empty command buffer, committed last, completes after those ahead of it in the queue.
void EngineTest::finishGpuWork() {
  auto commandBuffer = context_->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

Rgba patternPixel(int x, int y) {
  return {uint8_t(x * 37 + y * 11), uint8_t(y * 29 + 7), uint8_t((x ^ y) * 17),
          uint8_t(60 + (x * 13 + y * 7) % 190)};
}

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // 256 is more than two bytes can differ by, so a size mismatch fails any tolerance up to 255.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

}  // namespace enginetest
