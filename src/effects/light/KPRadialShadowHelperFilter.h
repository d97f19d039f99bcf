#pragma once

// The radial shadow's helper pass: as the long shadow's, each pixel along
// its own ray, back from the centre (direction -1) or towards it (+1).
// Writes (0, 0, 0, coverage).

#include "gpu/KPImageFilter.h"
#include "platform/graphics/Geometry.h"

struct KPRadialShadowHelperConstants {
  float length;  // fraction of the input's longer side, at most 1
  float center[2];
  float direction;  // +1 inward, -1 outward
  float aspect;
};

class KPRadialShadowHelperFilter : public KPImageFilter {
 public:
  KPRadialShadowHelperFilter() : KPRadialShadowHelperFilter(15, nullptr) {}
  KPRadialShadowHelperFilter(int channels, const std::shared_ptr<KPMetalContext>&)
      : KPImageFilter("radial_shadow_helper_filter_fragment_shader", "SOBELYFLT", channels) {}

  // Pixels of the input.
  float length() const { return length_; }
  void setLength(float value) { length_ = value; }
  plat::Point center() const { return center_; }
  void setCenter(plat::Point value) { center_ = value; }
  bool spreadOut() const { return spreadOut_; }
  void setSpreadOut(bool value) { spreadOut_ = value; }

  KPRadialShadowHelperConstants constantsFor(float width, float height) const;

 protected:
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;

 private:
  float length_ = 0;
  plat::Point center_;
  bool spreadOut_ = false;
};
