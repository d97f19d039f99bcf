#pragma once

#include <cstdint>
#include <vector>

namespace plat::imageio {

// Metadata as raw items, the way HEIC files carry it.
struct EmbeddedMetadata {
  std::vector<uint8_t> exifTiff;   // EXIF from its TIFF header on; empty when none
  std::vector<uint8_t> xmpPacket;  // empty when none
};

}  // namespace plat::imageio
