/*
 * Hands the chosen colour to its fragment shader as eight floats in buffer 0.
 */
#include "gpu/KPWhiteToColorAndAlphaFilter.h"

KPWhiteToColorAndAlphaFilter::KPWhiteToColorAndAlphaFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("filter_white_to_color_and_alpha_fragment_shader", "Wht2Clr2Alpha", std::move(context)) {}

void KPWhiteToColorAndAlphaFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  // With no colour set, all eight floats are 0.
  const auto color = color_.value_or(plat::graphics::Color{0, 0, 0, 0});
  // The colour sits in the last four floats, from byte 16 on; keep this order, as the bytes carry
  // no names.
  const std::array<float, 8> uniforms{0,
                                      0,
                                      0,
                                      0,
                                      static_cast<float>(color.red),
                                      static_cast<float>(color.green),
                                      static_cast<float>(color.blue),
                                      static_cast<float>(color.alpha)};
  encoder.setFragmentBytes(uniforms.data(), sizeof(uniforms), 0);
}
