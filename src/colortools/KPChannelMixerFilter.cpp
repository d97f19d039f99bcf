/*
 * Fills a uniform block from the store on each encode and binds it for the shader.
 */
#include "colortools/KPChannelMixerFilter.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

float KPChannelMixerFilter::weightOf(float value) {
  // 0.5 gives 0, 0.75 gives 1 and 1 gives 2.
  return float((double(value) - 0.5) * 4);
}

ChannelMixerFilterFSUniform KPChannelMixerFilter::makeBlock() const {
  ChannelMixerFilterFSUniform block{};
  // kKeys and the block share one order, so the index carries over unchanged.
  for (size_t k = 0; k < kKeys.size(); ++k) block.weights[k] = weightOf(storeValue(kKeys[k]));
  block.grey = oZAppData::getAppData()->featureSettings()->channelMixerIsGrey() ? 1 : 0;
  return block;
}

void KPChannelMixerFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                         const KPFilterProjectorInput&) {
  const ChannelMixerFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
}
