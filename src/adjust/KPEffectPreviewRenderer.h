#pragma once

// Renders the previews of the effect strip: the whole stack as it would look
// with the current layer's Effect adjustment at each effect number, at full
// strength, one effect per step on a serial background queue, each preview
// at most 256 pixels on its longer side from layer copies of at most 100.
//
// Threads: everything the steps read is taken on the main thread before they
// are queued (small copies of the layer and shadow images, copies of the
// attribute dictionaries, placements and flags), so the background steps never
// touch the live stack while the user changes it. Each finished preview is
// handed to the caller on the main queue, in effect order; after stop() no
// further step starts and nothing more is handed over.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/oZBlendInfo.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

namespace plat {
class DispatchQueue;
}
class KPBlendProjector;
class KPCheckboardProjector;
class KPLayerStack;
class KPMetalImage;
class oZImage;

class KPEffectPreviewRenderer : public std::enable_shared_from_this<KPEffectPreviewRenderer> {
 public:
  static constexpr int kLayerCopySide = 100;
  static constexpr int kPreviewSide = 256;

  struct LayerCopy {
    std::shared_ptr<KPMetalImage> image;
    // The layer's cast shadow, ready to draw, when it has one.
    std::shared_ptr<KPMetalImage> shadow;
    float shadowAlpha = 0;
    plat::Value attributes;
    oZBlendInfo blendInfo{};
    bool hidden = false;
  };
  struct Snapshot {
    std::vector<LayerCopy> layers;
    int currentLayerIndex = 0;
    plat::Size baseSize;
    bool negativeMask = false;
  };
  // Preview `row` (its place in the effect list) as read-back pixels.
  using Delivery = std::function<void(int row, std::shared_ptr<oZImage> pixels)>;

  KPEffectPreviewRenderer();
  ~KPEffectPreviewRenderer();
  KPEffectPreviewRenderer(const KPEffectPreviewRenderer&) = delete;
  KPEffectPreviewRenderer& operator=(const KPEffectPreviewRenderer&) = delete;

  // Main thread: what the steps need of the stack, shadows brought up to date.
  static std::optional<Snapshot> takeSnapshot(KPLayerStack& stack, bool negativeMask);

  // Main thread: queues the steps for the effect numbers in order.
  void startOnQueue(Snapshot snapshot, std::vector<int32_t> effects, const plat::DispatchQueue& queue,
                    Delivery deliver);
  // Any thread.
  void stop() {
    stopped_ = true;
    needsUpdateIcons_ = false;
  }
  bool needsUpdateIcons() const { return needsUpdateIcons_; }
  int currentUpdatingIconIndex() const { return currentUpdatingIconIndex_; }

 private:
  // One step on the queue: renders and hands over the next preview.
  void runRenderLoop();
  void runBlenderForEffctIndex(int32_t effect);
  bool makePasses();

  std::atomic<bool> needsUpdateIcons_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<int> currentUpdatingIconIndex_{0};
  // Read only by the queue's steps once queued.
  Snapshot snapshot_;
  std::vector<int32_t> effects_;
  Delivery deliver_;
  std::unique_ptr<KPBlendProjector> mBlendProjector;
  std::unique_ptr<KPCheckboardProjector> mCheckboardProjector;
  std::shared_ptr<KPMetalImage> mIconTarget;
  std::shared_ptr<KPMetalImage> mBaseRenderTarget[2];
  std::shared_ptr<KPMetalImage> mDummyMaskTarget;
};
