/*
 * Runs the base pass with the fill fragment function, handing it a channel mask and a colour
 * packed into eight floats.
 */
#include "gpu/KPMTLFillFilter.h"

KPMTLFillFilter::KPMTLFillFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("filter_fill_fragment_shader", "Fill", std::move(context)) {}

void KPMTLFillFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  const auto selection = channelSelection(channels_);
  const auto color = fillColor_.value_or(plat::graphics::Color{0, 0, 0, 0});
  // Floats 0 to 3 hold the mask and 4 to 7 the colour, narrowed to float. Channels 5 with no
  // colour set gives {1, 0, 1, 0, 0, 0, 0, 0}, which clears red and blue.
  const std::array<float, 8> uniforms{selection[0],
                                      selection[1],
                                      selection[2],
                                      selection[3],
                                      static_cast<float>(color.red),
                                      static_cast<float>(color.green),
                                      static_cast<float>(color.blue),
                                      static_cast<float>(color.alpha)};
  encoder.setFragmentBytes(uniforms.data(), sizeof(uniforms), 0);
}
