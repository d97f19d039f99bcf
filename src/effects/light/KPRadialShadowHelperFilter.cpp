/*
 * Works out the radial helper pass's constants from the current input's size and binds them to the
 * fragment shader at indices 0 to 3.
 */
#include "effects/light/KPRadialShadowHelperFilter.h"

#include "effects/light/KPShadowEffectFilter.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

KPRadialShadowHelperConstants KPRadialShadowHelperFilter::constantsFor(float width, float height) const {
  // The length becomes a fraction of this input, while the centre is already one and passes
  // through unchanged. Zero height gives aspect 1 instead of a division by zero.
  return {KPShadowEffectFilter::helperLength(length_, width, height),
          {float(center_.x), float(center_.y)},
          spreadOut_ ? -1.0f : 1.0f,
          height > 0 ? width / height : 1};
}

void KPRadialShadowHelperFilter::updateUniformsInputTexture(
    plat::gpu::RenderCommandEncoder& encoder, const std::shared_ptr<plat::gpu::Texture>& input) {
  const auto c = constantsFor(float(input->width()), float(input->height()));
  encoder.setFragmentBytes(&c.length, sizeof(float), 0);
  // Both coordinates share one binding, so the direction follows at index 2.
  encoder.setFragmentBytes(c.center, sizeof(c.center), 1);
  encoder.setFragmentBytes(&c.direction, sizeof(float), 2);
  encoder.setFragmentBytes(&c.aspect, sizeof(float), 3);
}
