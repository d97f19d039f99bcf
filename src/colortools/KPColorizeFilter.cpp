/*
 * Packs the tint colour and amount into the shader's 32-byte block anew for each pass, so store
 * changes reach the next render.
 */
#include "colortools/KPColorizeFilter.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

ColorizeFilterFSUniform KPColorizeFilter::makeBlock() const {
  const auto color = oZAppData::getAppData()->featureSettings()->colorizeColor();
  // Zeroed first so the padding words hold defined values; amount starts at byte 16, after four
  // floats.
  ColorizeFilterFSUniform block{};
  block.color[0] = float(color.red);
  block.color[1] = float(color.green);
  block.color[2] = float(color.blue);
  block.amount = paramOrStore("colorizeAmount");
  return block;
}

void KPColorizeFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                     const KPFilterProjectorInput&) {
  const ColorizeFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
}
