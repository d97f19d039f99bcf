/*
 * Sends a single float, looked up by key, to a fragment shader chosen at construction.
 */
#include "effects/stylise/KPStyliseValueFilter.h"

// The size given to the base must stay equal to that of the block bound below.
KPStyliseValueFilter::KPStyliseValueFilter(std::string key, std::string fragmentShader,
                                           std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(float), std::move(context)),
      key_(std::move(key)),
      fragmentShader_(std::move(fragmentShader)) {}

void KPStyliseValueFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                         const KPFilterProjectorInput&) {
  const float block = value();
  bindBlock(encoder, &block, sizeof(block));
}
