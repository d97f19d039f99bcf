#pragma once

#include "platform/imageio/ImageFormat.h"

#include <cstdint>
#include <optional>
#include <span>

namespace plat::imageio {

// What the first bytes of a JPEG, PNG or WebP file say about its pixels,
// read without decoding them.
struct ImageHeader {
  // Larger pictures are refused before decoding, whatever the headers claim.
  static constexpr int64_t kMaximumPixelCount = 120'000'000;

  int width = 0;
  int height = 0;
  int bitDepth = 8;
  bool isGray = false;
  bool hasAlpha = false;

  // Empty when the header is missing, cut off or names an empty image.
  static std::optional<ImageHeader> read(std::span<const uint8_t> data, ImageFormat format);
  // Whatever the sides: the product is never formed, so it cannot overflow.
  static bool isWithinPixelLimit(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaximumPixelCount / height;
  }
};

}  // namespace plat::imageio
