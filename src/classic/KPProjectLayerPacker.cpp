#include "classic/KPProjectLayerPacker.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Texture.h"

namespace fs = std::filesystem;

namespace {

// Each layer in flight holds a few full-size buffers; more than this gains
// little on a shared machine and costs hundreds of megabytes at 12 MP.
constexpr size_t kMaxLayersInFlight = 8;

size_t layersInFlight() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxLayersInFlight);
}

template <class Job>
auto runOnWorker(Job job) {
  using Result = decltype(job());
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
  auto result = task->get_future();
  plat::DispatchQueue::global(plat::DispatchQoS::UserInitiated).async([task] { (*task)(); });
  return result;
}

}  // namespace

KPProjectLayerPacker::KPProjectLayerPacker(fs::path folder, AfterReload afterReload)
    : folder_(std::move(folder)), afterReload_(std::move(afterReload)) {}

bool KPProjectLayerPacker::pack(const std::vector<std::shared_ptr<KPLayer>>& layers,
                                const std::shared_ptr<KPLayer>& liveFiltered) {
  const size_t window = layersInFlight();
  for (const auto& layer : layers) {
    if (failed_) break;
    inFlight_.push_back(start(layer, layer == liveFiltered));
    if (inFlight_.size() >= window) finishOldest();
  }
  // Jobs still running use the folder and the layers: all are waited for.
  while (!inFlight_.empty()) finishOldest();
  return !failed_;
}

// A worker reads the texture itself, into memory its thread has had before:
// read back here, the layers in flight took fresh pages every time, and on a
// virtual machine a fresh page costs many times its copy. The read runs
// after every command buffer committed before it, as the image's own
// read-back does. Pixel-buffer and shared-memory images keep bytes of their
// own that only the image reads back in step with the GPU.
KPProjectLayerPacker::Shown KPProjectLayerPacker::shownPixelsOf(const KPLayer& layer) {
  const auto& image = layer.image();
  if (!image) return {};
  const auto& texture = image->texture();
  if (texture && texture->pixelFormat() == plat::gpu::PixelFormat::RGBA8Unorm && !texture->isCpuShared() &&
      !image->isCoreVideoImage())
    return {.texture = texture};
  return {.pixels = image->getPixelRepresentation()};
}

std::shared_ptr<oZImage> KPProjectLayerPacker::Shown::read() const {
  if (pixels || !texture) return pixels;
  auto read = std::make_shared<oZImage>(int(texture->width()), int(texture->height()));
  if (read->isEmpty() || !texture->getBytes(read->pixelArray(), size_t(read->width()) * 4,
                                            {0, 0, texture->width(), texture->height()}))
    return nullptr;
  return read;
}

KPProjectLayerPacker::Pending KPProjectLayerPacker::start(const std::shared_ptr<KPLayer>& layer,
                                                          bool liveFiltered) const {
  Shown shown = shownPixelsOf(*layer);
  Pending pending{.layer = layer, .reloads = !liveFiltered};
  if (liveFiltered) {
    pending.outcome = runOnWorker(
        [layer, shown = std::move(shown), folder = folder_] { return writeAsShown(*layer, shown, folder); });
    return pending;
  }
  const std::optional<fs::path> colourFile = layer->getImagePathForRead();
  if (!colourFile || (!shown.texture && !shown.pixels)) {
    std::promise<Outcome> none;
    none.set_value({});
    pending.outcome = none.get_future();
    return pending;
  }
  pending.outcome =
      runOnWorker([layer, colourFile = *colourFile, shown = std::move(shown), folder = folder_] {
        return writeReloaded(*layer, colourFile, shown, folder);
      });
  return pending;
}

KPProjectLayerPacker::Outcome KPProjectLayerPacker::writeAsShown(const KPLayer& layer, const Shown& shown,
                                                                 const fs::path& folder) {
  const auto pixels = shown.read();
  if (!pixels) {
    plat::logError("Layer {} has no pixels to write into {}", layer.layerID(), folder.string());
    return {};
  }
  return {.written = layer.serializePixelsToFolder(*pixels, folder)};
}

KPProjectLayerPacker::Outcome KPProjectLayerPacker::writeReloaded(const KPLayer& layer,
                                                                  const fs::path& colourFile,
                                                                  const Shown& shown,
                                                                  const fs::path& folder) {
  auto reloaded = KPLayer::storedColourUnderAlpha(colourFile, shown.read());
  if (!reloaded) return {};
  return {.written = layer.serializePixelsToFolder(*reloaded, folder), .reloaded = std::move(reloaded)};
}

void KPProjectLayerPacker::finishOldest() {
  Pending pending = std::move(inFlight_.front());
  inFlight_.pop_front();
  if (!finish(pending)) failed_ = true;
}

// In layer order, as a layer-by-layer reload would leave them: a layer after
// a failure is not touched.
bool KPProjectLayerPacker::finish(Pending& pending) {
  Outcome outcome;
  try {
    outcome = pending.outcome.get();
  } catch (const std::exception& error) {
    plat::logError("Layer {} cannot be packed: {}", pending.layer->layerID(), error.what());
    return false;
  }
  if (failed_ || !pending.reloads) return outcome.written;
  if (!outcome.reloaded) {
    // Without its stored colour the layer keeps what it shows, and the
    // package cannot be made.
    plat::logError("Layer {} has no stored image to pack", pending.layer->layerID());
    return false;
  }
  if (!pending.layer->adoptPixels(*outcome.reloaded)) return false;
  afterReload_(*pending.layer);
  return outcome.written;
}
