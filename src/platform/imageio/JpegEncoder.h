#pragma once

// JPEG encoding straight from straight-alpha RGBA pixels (alpha dropped)
// through libjpeg-turbo, with marker payloads (EXIF, IPTC) written into the
// file as it is made. The bytes go out in chunks to a sink, so a large image
// is encoded into a file without a second full-size buffer.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace plat::imageio {

// What the file says about its pixels beyond the markers: the JFIF
// density (unit 0 gives only the aspect ratio, 1 dots per inch, 2 dots per
// centimetre) and the ICC profile written as APP2 markers (none when
// empty).
struct JpegFileTags {
  uint8_t densityUnit = 0;
  uint16_t xDensity = 1;
  uint16_t yDensity = 1;
  std::span<const uint8_t> iccProfile;
};

class JpegEncoder {
 public:
  // Takes each chunk of the file in order; false stops the encoding.
  using Sink = std::function<bool(std::span<const uint8_t>)>;
  struct Marker {
    int code;  // 0xE1 for APP1, 0xED for APP13
    std::span<const uint8_t> payload;
  };

  using FileTags = JpegFileTags;

  // Rows of straight RGBA, tightly packed, owned by the caller.
  struct Pixels {
    int width = 0;
    int height = 0;
    std::span<const uint8_t> rgba;
  };

  // quality 0..1 as libjpeg's 0..100. False (and a log line) for an empty
  // image, a sink that refused, or an encoder error.
  static bool encode(const graphics::Image& image, double quality, std::span<const Marker> markers,
                     const Sink& sink, const FileTags& tags = {});
  // The same from pixels held elsewhere, so a large image is encoded without
  // copying it into an Image first.
  static bool encode(const Pixels& image, double quality, std::span<const Marker> markers, const Sink& sink,
                     const FileTags& tags = {});
  static std::optional<std::vector<uint8_t>> encodeToMemory(const graphics::Image& image, double quality,
                                                            std::span<const Marker> markers);
};

}  // namespace plat::imageio
