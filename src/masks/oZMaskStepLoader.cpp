#include "masks/oZMaskStepLoader.h"

#include <array>
#include <mutex>

#include "core/oZImage8Bit.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskAction.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"

struct oZMaskStepLoader::Slots {
  struct Slot {
    std::shared_ptr<oZImage8Bit> values;
    std::shared_ptr<KPMetalImage> texture;
    // The last upload that read `values`.
    std::shared_ptr<plat::gpu::CommandBuffer> upload;
  };
  std::array<Slot, 2> slot;
};

namespace {

// The slots between replays, with the textures of the last one.
std::mutex cacheMutex;

plat::ProcessCache<std::unique_ptr<oZMaskStepLoader::Slots>>& cachedSlots() {
  static plat::ProcessCache<std::unique_ptr<oZMaskStepLoader::Slots>> cached;
  return cached;
}

// Writes the snapshot into the texture of its size on the GPU thread, in
// order with the work committed before: the GPU reads the snapshot's own
// buffer, kept alive until then, so the pixels are not copied on the way and
// the caller does not wait.
std::shared_ptr<plat::gpu::CommandBuffer> queueUpload(std::shared_ptr<const oZImage8Bit> snapshot,
                                                      std::shared_ptr<plat::gpu::Texture> texture) {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  if (!commandBuffer) return nullptr;
  commandBuffer->setLabel("MaskSnapshotUpload");
  commandBuffer->encodeCustom(
      [snapshot, texture] {
        texture->replaceRegion({0, 0, uint32_t(snapshot->width()), uint32_t(snapshot->height())},
                               snapshot->pixelBuffer(), size_t(snapshot->width()));
      },
      {texture});
  commandBuffer->commit();
  return commandBuffer;
}

}  // namespace

oZMaskStepLoader::oZMaskStepLoader() {
  std::scoped_lock guard(cacheMutex);
  slots_ = std::move(*cachedSlots());
  if (!slots_) slots_ = std::make_unique<Slots>();
}

oZMaskStepLoader::~oZMaskStepLoader() {
  std::scoped_lock guard(cacheMutex);
  *cachedSlots() = std::move(slots_);
}

std::future<oZMaskStepLoader::Loaded> oZMaskStepLoader::load(int number) {
  auto& slot = slots_->slot[next_];
  next_ = (next_ + 1) % slots_->slot.size();
  return std::async(std::launch::async, [number, &slot] {
    if (slot.upload) slot.upload->waitUntilCompleted();
    slot.upload.reset();
    // A buffer an earlier step still holds is left to it.
    if (slot.values.use_count() > 1) slot.values.reset();
    Loaded loaded{oZMaskAction::deserializeInto(oZMaskHistory::stepFileName(number), slot.values), nullptr};
    if (loaded.step) loaded.mask = uploadSnapshotInto(*loaded.step, slot.texture, &slot.upload);
    return loaded;
  });
}

std::shared_ptr<KPMetalImage> oZMaskStepLoader::uploadSnapshotInto(
    const oZMaskAction& action, std::shared_ptr<KPMetalImage>& reusable,
    std::shared_ptr<plat::gpu::CommandBuffer>* upload) {
  if (!oZMaskAction::hasSnapshot(action.maskType()) || !action.mask()) return nullptr;
  const auto& snapshot = *action.mask();
  if (!reusable || !reusable->texture() || reusable->size() != snapshot.size()) {
    reusable = KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
        snapshot.size(), plat::gpu::PixelFormat::R8Unorm, KPMetalImage::kDefaultUsage);
  }
  auto commandBuffer = reusable->texture() ? queueUpload(action.mask(), reusable->texture()) : nullptr;
  if (!commandBuffer) {
    plat::logError("A {} x {} mask snapshot could not be uploaded", snapshot.width(), snapshot.height());
    reusable.reset();
    return nullptr;
  }
  if (upload) *upload = std::move(commandBuffer);
  return reusable;
}
