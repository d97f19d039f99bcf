/*
 * Feeds the colour map shader from the store's ramp and the panel's two values. On each encoding
 * the ramp is looked up, the uniform block is worked out for its width, and block and texture are
 * bound together, so the column indexing must match the texture bound.
 */
#include "colortools/KPColorMapFilter.h"

#include "colortools/KPColorToolMath.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPColorMapFilter::KPColorMapFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(ColorMapFilterFSUniform), std::move(context)) {}

float KPColorMapFilter::levelOffsetOf(float level) {
  // Level 0 gives -0.75, 0.5 gives 0 and 1 gives 0.75.
  return (level - 0.5f) * 1.5f;
}

std::shared_ptr<KPMetalImage> KPColorMapFilter::ramp() {
  auto image = oZAppData::getAppData()->featureSettings()->colorMapImage();
  // An image without a texture counts as no ramp, so callers need only test for null.
  return image && image->texture() ? image : nullptr;
}

ColorMapFilterFSUniform KPColorMapFilter::makeBlock() const {
  const auto image = ramp();
  const float levelOffset = levelOffsetOf(paramOrStore("colorMapLevel"));
  // Without a ramp the layer stands in at texture 1 and column 0 is read.
  const auto indexing = colortoolmath::colorMapIndexing(image ? size_t(image->size().width) : 1, levelOffset);
  return {image ? paramOrStore("colorMapAmount") : 0.0f, levelOffset, indexing.scale, indexing.bias,
          indexing.limit};
}

void KPColorMapFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                     const KPFilterProjectorInput& input) {
  const auto image = ramp();
  const ColorMapFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  encoder.setFragmentTexture((image ? image : input.inputImage)->texture(), 1);
}
