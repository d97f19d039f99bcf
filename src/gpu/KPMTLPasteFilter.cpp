/*
 * Runs the base pass with the paste fragment function. Float 4 carries the premultiplied flag as 1
 * or 0, and zeros fill the block to 32 bytes.
 */
#include "gpu/KPMTLPasteFilter.h"

KPMTLPasteFilter::KPMTLPasteFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("filter_paste_fragment_shader", "Paste", std::move(context)) {}

void KPMTLPasteFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  const auto selection = channelSelection(channels_);
  const std::array<float, 8> uniforms{
      selection[0], selection[1], selection[2], selection[3], premultiplied_ ? 1.0f : 0.0f, 0, 0, 0};
  encoder.setFragmentBytes(uniforms.data(), sizeof(uniforms), 0);
}
