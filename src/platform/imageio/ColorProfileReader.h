#pragma once

// Finds the ICC profile a picture file carries: JPEG APP2 "ICC_PROFILE"
// markers (in sequence order), a PNG iCCP chunk, a WebP ICCP chunk or a HEIC
// colour box holding a profile or describing one (nclx). A file without one
// is sRGB.

#include "platform/graphics/Image.h"
#include "platform/imageio/ColorProfile.h"
#include "platform/imageio/ImageFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::imageio {

class ColorProfileReader {
 public:
  // The profile's bytes; empty when the file has none or it is malformed
  // (a log line then).
  static std::vector<uint8_t> embeddedBytes(std::span<const uint8_t> data, ImageFormat format);
  // The embedded profile; empty when there is none or it cannot be read.
  static std::optional<ColorProfile> embeddedProfile(std::span<const uint8_t> data, ImageFormat format);
  // Whether the file carries a profile other than sRGB.
  static bool needsConversion(std::span<const uint8_t> data, ImageFormat format);
  // The decoded pixels of the file turned into sRGB when it carries another
  // profile.
  static void convertIntoWorkingSpace(std::span<const uint8_t> data, ImageFormat format,
                                      graphics::Image& image);
};

}  // namespace plat::imageio
