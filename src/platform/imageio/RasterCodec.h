#pragma once

#include "platform/graphics/Image.h"
#include "platform/imageio/ImageFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::imageio {

// JPEG, PNG and WebP pixels through OpenCV's codecs (WebP is read only). Metadata is not touched
// here; pixels come back as stored, without applying any orientation.
class RasterCodec {
 public:
  // Empty (and a log line) for data that is not a complete image of the format.
  static std::optional<graphics::Image> decode(std::span<const uint8_t> data, ImageFormat format);
  // The colour of a complete 8-bit three-channel JPEG or PNG of exactly
  // width x height written into the red, green and blue of `rgba` (tightly
  // packed rows), its alpha left as it is: the same values decode() gives,
  // without a second full-size picture. False, with `rgba` untouched, for
  // anything else, a picture tagged with a colour profile other than sRGB
  // among them (the caller then takes the general path).
  static bool decodeColourInto(std::span<const uint8_t> data, ImageFormat format, int width, int height,
                               std::span<uint8_t> rgba);
  // decodeColourInto() writing the alpha in the same pass: from `alpha` (one
  // byte a pixel, tightly packed rows of width x height) or, when `alpha` is
  // empty, opaque. False, with `rgba` untouched, where decodeColourInto()
  // refuses or `alpha` is of another size.
  static bool decodeColourWithAlphaInto(std::span<const uint8_t> data, ImageFormat format, int width,
                                        int height, std::span<const uint8_t> alpha, std::span<uint8_t> rgba);
  // JPEG (quality 0..1, alpha dropped) or PNG (straight alpha kept).
  static std::optional<std::vector<uint8_t>> encode(const graphics::Image& image, ImageFormat format,
                                                    double quality);
};

}  // namespace plat::imageio
