/*
 * Keeps copies of image regions in a map sorted by step number and counts their bytes against a
 * limit. keep and restore are the same GPU copy in opposite directions, each on a command buffer
 * of its own that is committed without waiting. Entries leave one at a time through erase or all
 * together through clear, so that keptBytes_ matches the sum of the entries' bytes.
 */
#include "gpu/KPKeptRegions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureRegionCopy.h"

namespace {

constexpr size_t kBytesPerPixel = 4;

size_t bytesOf(const plat::gpu::Region& region) {
  return size_t(region.width) * size_t(region.height) * kBytesPerPixel;
}

// The result tells whether the copy was encoded, not that the GPU has finished it. Drawing that
// the copy should see must already be committed.
bool copyRegion(const std::shared_ptr<plat::gpu::Texture>& source, const plat::gpu::Region& region,
                const std::shared_ptr<plat::gpu::Texture>& destination, uint32_t x, uint32_t y) {
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->setLabel("KPKeptRegions");
  const bool encoded = plat::gpu::encodeTextureRegionCopy(*commandBuffer, source, region, destination, x, y);
  commandBuffer->commit();
  return encoded;
}

}  // namespace

void KPKeptRegions::setByteLimit(size_t bytes) {
  byteLimit_ = bytes;
  while (keptBytes_ > byteLimit_ && !kept_.empty()) erase(kept_.begin());
}

bool KPKeptRegions::keep(int number, const std::shared_ptr<KPMetalImage>& image,
                         const plat::gpu::Region& region) {
  // The old copy goes first, so after a failed keep the number holds nothing, rather than an
  // outdated region.
  drop(number);
  const size_t bytes = bytesOf(region);
  // Refusing a region above the limit here means that a hopeless request does not push out the
  // other entries.
  if (!image || !image->texture() || bytes == 0 || bytes > byteLimit_) return false;
  while (keptBytes_ + bytes > byteLimit_ && !kept_.empty()) erase(kept_.begin());
  auto pixels = KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
      {double(region.width), double(region.height)}, image->pixelFormat(), KPMetalImage::kDefaultUsage);
  if (!pixels || !pixels->texture() || !copyRegion(image->texture(), region, pixels->texture(), 0, 0)) {
    plat::logError("A region of {} x {} could not be kept for step {}", region.width, region.height, number);
    return false;
  }
  // The byte count is stored with the entry, so erase takes off exactly what is added here.
  kept_[number] = Kept{std::move(pixels), region, bytes};
  keptBytes_ += bytes;
  return true;
}

bool KPKeptRegions::restore(int number, const std::shared_ptr<KPMetalImage>& image) const {
  const auto held = kept_.find(number);
  if (held == kept_.end() || !image || !image->texture()) return false;
  const Kept& kept = held->second;
  // The kept texture holds only the region, so reading starts at 0, 0 and the recorded x and y
  // give the place in the image.
  return copyRegion(kept.pixels->texture(), {0, 0, kept.region.width, kept.region.height}, image->texture(),
                    kept.region.x, kept.region.y);
}

void KPKeptRegions::drop(int number) {
  if (const auto held = kept_.find(number); held != kept_.end()) erase(held);
}

// The map is sorted, so removing from its back stops at the first number below the given one.
void KPKeptRegions::dropFrom(int number) {
  while (!kept_.empty() && std::prev(kept_.end())->first >= number) erase(std::prev(kept_.end()));
}

void KPKeptRegions::dropThrough(int number) {
  while (!kept_.empty() && kept_.begin()->first <= number) erase(kept_.begin());
}

void KPKeptRegions::clear() {
  kept_.clear();
  keptBytes_ = 0;
}

void KPKeptRegions::erase(std::map<int, Kept>::iterator entry) {
  // The bytes are read before the entry is erased, since the iterator is invalid afterwards.
  keptBytes_ -= entry->second.bytes;
  kept_.erase(entry);
}

plat::gpu::Region KPKeptRegions::regionCovering(const plat::Rect& normalised, plat::Size imageSize) {
  return regionCoveringPixels(
      {normalised.origin.x * imageSize.width, normalised.origin.y * imageSize.height,
       normalised.size.width * imageSize.width, normalised.size.height * imageSize.height},
      imageSize);
}

plat::gpu::Region KPKeptRegions::regionCoveringPixels(const plat::Rect& pixels, plat::Size imageSize) {
  const double width = std::floor(imageSize.width), height = std::floor(imageSize.height);
  const double x0 = std::clamp(std::floor(pixels.origin.x) - 1, 0.0, width);
  const double y0 = std::clamp(std::floor(pixels.origin.y) - 1, 0.0, height);
  // In an image 100 wide, pixels 25 to 75 become 24 to 76, a width of 52. Using x0 as the lower
  // bound gives width 0, not a negative one, for a rectangle past the right edge, and keep refuses
  // such an empty region.
  const double x1 = std::clamp(std::ceil(pixels.origin.x + pixels.size.width) + 1, x0, width);
  const double y1 = std::clamp(std::ceil(pixels.origin.y + pixels.size.height) + 1, y0, height);
  return {uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
}

plat::gpu::Region KPKeptRegions::wholeImage(plat::Size imageSize) {
  return {0, 0, uint32_t(std::max(0.0, imageSize.width)), uint32_t(std::max(0.0, imageSize.height))};
}

size_t KPKeptRegions::bytesOfImage(plat::Size imageSize) {
  return bytesOf(wholeImage(imageSize));
}
