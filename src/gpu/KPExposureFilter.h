#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "gpu/KPImageFilter.h"

class KPMetalImage;

// Maps each colour channel through a 256-entry grey lookup image from a tone
// curve through (0, 0), (255 - b, b) and (255, 255) with
// b = "exposure" x 128 x 0.8 + 128: negative exposure darkens, positive
// lightens. The table is rebuilt only when the exposure changes.
class KPExposureFilter : public KPImageFilter {
 public:
  KPExposureFilter();
  KPExposureFilter(int channels, const std::shared_ptr<KPMetalContext>& context);

  // Entry i: the curve's value at input i, clamped to a byte.
  static std::array<uint8_t, 256> lookupValuesForExposure(float exposure);
  const std::shared_ptr<KPMetalImage>& lookupTable() const { return lookupTable_; }

 protected:
  void updateUniformsInputTexture(plat::gpu::RenderCommandEncoder& encoder,
                                  const std::shared_ptr<plat::gpu::Texture>& input) override;

 private:
  void prepareLookupTable();

  std::shared_ptr<KPMetalImage> lookupTable_;
  std::optional<float> tableExposure_;
};
