#pragma once

// The screen's one-pass composite of a whole stack, read back: what the
// canvas shows, for comparison with flattens and CPU references. Header only,
// as the support library does not link the editor's code.

#include <memory>
#include <vector>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMultiLayerBlender.h"
#include "platform/gpu/CommandBuffer.h"

namespace testsupport {

// Null when the compositor refused the stack.
inline std::shared_ptr<oZImage> screenComposite(const KPLayerStack& stack, plat::Size size) {
  auto target = KPMetalImage::createWithSize(size);
  std::vector<std::shared_ptr<KPLayer>> entries;
  for (int i = 0; i < stack.numberOfLayers(); ++i) entries.push_back(stack.layerAtIndex(i));
  // An all-white mask keeps every entry whole.
  auto white = KPMetalImage::createWithSize({4, 4});
  white->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 1, 15, true);
  KPMultiLayerBlender blender(KPMetalContext::defaultContext());
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  if (!blender
           .blendLayersMaskIsNegativeMaskCurrentLayerForSaveCenterScaleBaseAspectVerticesCommandBufferOnTarget(
               entries, white, false, stack.numberOfLayers() - 1, true, {0.5, 0.5}, {1, 1},
               float(size.width / size.height), {-1, -1, 1, -1, -1, 1, 1, 1}, commandBuffer, target))
    return nullptr;
  commandBuffer->commit();
  return target->getPixelRepresentation();
}

}  // namespace testsupport
