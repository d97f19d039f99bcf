/*
 * Derives the helper pass's constants from the size of the texture being drawn and binds them as
 * three separate floats at indices 0 to 2.
 */
#include "effects/light/KPLongShadowHelperFilter.h"

#include "effects/light/KPShadowEffectFilter.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

KPLongShadowHelperConstants KPLongShadowHelperFilter::constantsFor(float width, float height) const {
  // The same pixel length is a different fraction on another input size, so it is converted per
  // draw. A 2000 by 1000 input has aspect 2; zero height gives 1 instead of a division by zero.
  return {KPShadowEffectFilter::helperLength(length_, width, height), angle_,
          height > 0 ? width / height : 1};
}

void KPLongShadowHelperFilter::updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                                          const std::shared_ptr<plat::gpu::Texture>& input) {
  const auto c = constantsFor(float(input->width()), float(input->height()));
  encoder.setFragmentBytes(&c.length, sizeof(float), 0);
  encoder.setFragmentBytes(&c.angle, sizeof(float), 1);
  encoder.setFragmentBytes(&c.aspect, sizeof(float), 2);
}
