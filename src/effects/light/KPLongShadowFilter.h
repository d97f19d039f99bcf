#pragma once

// "Long Shadow": the masked object's shadow cast in one direction over up
// to 0.45 of the image, coloured by the store's longShadowGradient (see
// KPShadowEffectFilter). Keys: "longShadowLenght" (arrow length over the
// arrow radius, not capped), "longShadowAngle" (turns, the arrow's
// direction in the layer), "longShadowOpacity", "mustRender".

#include <cstddef>
#include <cstdint>

#include "effects/light/KPShadowEffectFilter.h"

struct KPLongShadowUniforms {
  float length;
  float angle;  // radians, pointing back towards the object
  float opacity;
  int32_t steps;
};
static_assert(sizeof(KPLongShadowUniforms) == 16);
static_assert(offsetof(KPLongShadowUniforms, angle) == 4);
static_assert(offsetof(KPLongShadowUniforms, opacity) == 8);
static_assert(offsetof(KPLongShadowUniforms, steps) == 12);

class KPLongShadowHelperFilter;

class KPLongShadowFilter : public KPShadowEffectFilter {
 public:
  explicit KPLongShadowFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  std::string getFragmentShader() const override { return "long_shadow_filter_fragment_shader"; }

  // 2 pi A + pi: the direction opposite to an arrow of A turns.
  static float shadowAngle(float turns);
  static KPLongShadowUniforms makeBlock(float length, float turns, float opacity, bool mustRender);
  // The block of the next frame, from the dictionary and the store.
  KPLongShadowUniforms currentBlock() const;
  std::shared_ptr<KPLongShadowHelperFilter> longShadowHelper() const;

 protected:
  std::shared_ptr<KPImageFilter> makeHelper() const override;
  void configureHelper(KPImageFilter& helper) const override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPLongShadowFilter"; }
};
