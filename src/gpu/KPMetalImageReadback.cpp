#include "gpu/KPMetalImageReadback.h"

#include <cstring>

#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/Image.h"

namespace KPMetalImageReadback {

bool readRGBA8(const std::shared_ptr<KPMetalImage>& image, std::span<uint8_t> out) {
  const auto& texture = image ? image->texture() : nullptr;
  if (!texture) {
    plat::logError("KPMetalImage: no texture to read back");
    return false;
  }
  if (texture->pixelFormat() != plat::gpu::PixelFormat::RGBA8Unorm) {
    plat::logWarning("KPMetalImage: no CPU copy of a {} image",
                     plat::gpu::pixelFormatName(texture->pixelFormat()));
    return false;
  }
  const auto width = texture->width();
  const auto height = texture->height();
  const size_t rowLength = size_t(width) * 4;
  if (out.size() != rowLength * height) {
    plat::logError("KPMetalImage: {} bytes cannot take {} x {} pixels", out.size(), width, height);
    return false;
  }
  int extraBytes = 0;
  if (const uint8_t* base = image->lock(extraBytes)) {
    const size_t stride = rowLength + size_t(extraBytes);
    for (size_t y = 0; y < height; ++y) std::memcpy(out.data() + y * rowLength, base + y * stride, rowLength);
    image->unlock();
    return true;
  }
  // CPU writes to a shared-memory image go to the GPU first, as every image
  // operation hands them over.
  image->rawData();
  // The queue runs and completes command buffers in commit order, so an empty
  // one's completion means all earlier work and its handlers have finished.
  const auto context = KPMetalContext::defaultContext();
  if (const auto fence = context ? context->newCommandBuffer() : nullptr) {
    fence->commit();
    fence->waitUntilCompleted();
  }
  if (texture->getBytes(out.data(), rowLength, {0, 0, uint32_t(width), uint32_t(height)})) return true;
  plat::logError("KPMetalImage: the {} x {} pixels cannot be read back", width, height);
  return false;
}

std::shared_ptr<plat::graphics::Image> picture(const std::shared_ptr<KPMetalImage>& image) {
  const auto& texture = image ? image->texture() : nullptr;
  if (!texture) return nullptr;
  auto result = std::make_shared<plat::graphics::Image>(int(texture->width()), int(texture->height()));
  if (result->isEmpty() || !readRGBA8(image, result->mutablePixels())) return nullptr;
  return result;
}

}  // namespace KPMetalImageReadback
