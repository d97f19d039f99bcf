#pragma once

// The long shadow's helper pass: each pixel takes the strongest coverage
// (alpha) met when stepping one pixel at a time from it along `angle` over
// `length` pixels of the input, so that the main pass's coarse steps leave
// no gaps. Writes (0, 0, 0, coverage).

#include "gpu/KPImageFilter.h"

struct KPLongShadowHelperConstants {
  float length;  // fraction of the input's longer side, at most 1
  float angle;   // radians, from +x towards +y
  float aspect;  // input width / height
};

class KPLongShadowHelperFilter : public KPImageFilter {
 public:
  KPLongShadowHelperFilter() : KPLongShadowHelperFilter(15, nullptr) {}
  KPLongShadowHelperFilter(int channels, const std::shared_ptr<KPMetalContext>&)
      : KPImageFilter("long_shadow_helper_filter_fragment_shader", "LNGSDWFLT", channels) {}

  // Pixels of the input.
  float length() const { return length_; }
  void setLength(float value) { length_ = value; }
  float angle() const { return angle_; }
  void setAngle(float value) { angle_ = value; }

  KPLongShadowHelperConstants constantsFor(float width, float height) const;

 protected:
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;

 private:
  float length_ = 0;
  float angle_ = 0;
};
