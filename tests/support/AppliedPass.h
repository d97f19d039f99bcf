#pragma once

// One run of a feature's pass over an image at its own size, as applying
// runs it, with the layer at `opacity`, read back. Header only, as the support library does not link the
// editor's code.

#include <memory>
#include <vector>

#include "gpu/KPFilterProjector.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/WrittenSession.h"

namespace testsupport {

inline std::vector<Rgba> runAppliedPass(KPFilterProjector& pass, const std::shared_ptr<KPMetalImage>& input,
                                        float opacity = 1) {
  pass.setApplying(true);
  oZBlendInfo placement = oZBlendInfoMakeDefault();
  placement.alpha = opacity;
  auto target = KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  pass.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      input, placement, input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  return pixelsOf(target);
}

}  // namespace testsupport
