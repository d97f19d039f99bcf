/*
 * Packs the chosen colour and the amount into the fragment shader's uniform block, built afresh
 * for each encoded pass so that a changed setting shows in the next one.
 */
#include "effects/stylise/KPColorFillFilter.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

ColorFillFilterFSUniform KPColorFillFilter::makeBlock() const {
  const auto color = oZAppData::getAppData()->featureSettings()->colorFillColor();
  // Zeroing the block also gives the unused floats a defined value before all 32 bytes are bound.
  ColorFillFilterFSUniform block{};
  block.color[0] = float(color.red);
  block.color[1] = float(color.green);
  block.color[2] = float(color.blue);
  block.amount = paramOrStore("colorFillAmount");
  return block;
}

void KPColorFillFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                      const KPFilterProjectorInput&) {
  const ColorFillFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
}
