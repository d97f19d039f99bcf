// Flattening the document with a compositor of its own.

#include "document/KPLayerStack.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"

std::shared_ptr<KPMetalImage> KPLayerStack::getFlattenImage() {
  if (mLayers.empty()) return nullptr;
  const plat::Size canvas = baseSize();
  if (canvas.width < 1 || canvas.height < 1) {
    plat::logWarning("The document cannot be flattened: its canvas size is unknown");
    return nullptr;
  }
  // The visualizer lives only for this call, so it may borrow the stack
  // without owning it.
  const std::shared_ptr<KPLayerStack> borrowed(std::shared_ptr<KPLayerStack>(), this);
  const auto context = KPMetalContext::defaultContext();
  KPLayerVisualizer visualizer(borrowed, context);
  visualizer.setBlendForSave(true);
  visualizer.updateVisibilityWithBaseSizeFameSizeZoomAndOffset(canvas, canvas, 1, {0, 0});
  auto flattened = visualizer.getFlattenVisibleImage();
  // The queue runs in commit order: once this empty buffer is done, so is the
  // composite, before its passes go with the visualizer.
  if (const auto fence = context->newCommandBuffer()) {
    fence->commit();
    fence->waitUntilCompleted();
  }
  return flattened;
}
