#pragma once

#include "platform/graphics/Image.h"
#include "platform/imageio/EmbeddedMetadata.h"
#include "platform/imageio/ImageHeader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::imageio {

// HEIC pixels and metadata items through libheif. Decoded pixels have the
// container's own rotation and mirroring applied; the EXIF orientation is
// left to the caller.
class HeifCodec {
 public:
  struct Facts {
    ImageHeader header;
    EmbeddedMetadata metadata;
    // The container turns the coded picture a quarter turn; decoding applies
    // it, so an EXIF orientation in the file describes the coded picture.
    bool containerTurnsQuarter = false;
  };

  // Asks libheif at run time: builds of it may lack an HEVC encoder.
  static bool canEncode();
  // The primary image's size, depth, alpha and metadata, without decoding.
  static std::optional<Facts> inspect(std::span<const uint8_t> data);
  static std::optional<graphics::Image> decode(std::span<const uint8_t> data);
  // The ICC profile in the primary image's colour box, or the one its nclx
  // colour box describes; empty without one, or for sRGB.
  static std::vector<uint8_t> embeddedColorProfile(std::span<const uint8_t> data);
  // quality 0..1; an alpha plane is stored when some pixel is not opaque;
  // the picture is tagged sRGB.
  static std::optional<std::vector<uint8_t>> encode(const graphics::Image& image, double quality,
                                                    const EmbeddedMetadata& metadata);
};

}  // namespace plat::imageio
