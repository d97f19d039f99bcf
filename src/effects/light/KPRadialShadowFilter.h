#pragma once

// "Radial Shadow": the masked object's shadows along the rays through a
// centre (layer fractions, y down), towards it ("Inward", direction +1) or
// away from it ("Outward", -1), coloured by the store's
// radialShadowGradient (see KPShadowEffectFilter). Keys:
// "radialShadowLenght", "radialShadowCenter" ([x, y]),
// "radialShadowOpacity", "radialShadowSpreadOut", "mustRender".

#include <cstddef>
#include <cstdint>

#include "effects/light/KPShadowEffectFilter.h"
#include "platform/graphics/Geometry.h"

struct KPRadialShadowUniforms {
  float length;
  float reserved0;
  float center[2];
  float opacity;
  float direction;
  int32_t steps;
  float reserved1;
};
static_assert(sizeof(KPRadialShadowUniforms) == 32);
static_assert(offsetof(KPRadialShadowUniforms, center) == 8);
static_assert(offsetof(KPRadialShadowUniforms, opacity) == 16);
static_assert(offsetof(KPRadialShadowUniforms, direction) == 20);
static_assert(offsetof(KPRadialShadowUniforms, steps) == 24);

class KPRadialShadowFilter : public KPShadowEffectFilter {
 public:
  struct Values {
    float length;
    plat::Point center;
    float opacity;
    bool spreadOut;
    bool mustRender;
  };

  explicit KPRadialShadowFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  std::string getFragmentShader() const override { return "radial_shadow_filter_fragment_shader"; }

  static KPRadialShadowUniforms makeBlock(const Values& values);
  // The values of the next frame, from the dictionary and the store.
  Values currentValues() const;

 protected:
  std::shared_ptr<KPImageFilter> makeHelper() const override;
  void configureHelper(KPImageFilter& helper) const override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPRadialShadowFilter"; }

 private:
  plat::Point currentCenter() const;
};
