#pragma once

#include "platform/foundation/Value.h"
#include "platform/imageio/EmbeddedMetadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::imageio {

// The metadata blocks of the property dictionary ("{EXIF}", "{TIFF}",
// "{GPS}", "{IPTC}") read from and written into image files through exiv2.
// Only the properties listed in MetadataTags.cpp travel; others are dropped.
// Safe from any thread (exiv2 is used under one lock).
class MetadataCodec {
 public:
  struct FileFacts {
    Value blocks;  // a dictionary holding only the blocks the file has
    int pixelWidth = 0;
    int pixelHeight = 0;
  };

  // Reads a JPEG, PNG or WebP file; empty when exiv2 cannot parse it.
  static std::optional<FileFacts> readFile(std::span<const uint8_t> data);
  // The blocks held by raw EXIF and XMP items (as HEIC carries them).
  static Value blocksFromItems(const EmbeddedMetadata& items);
  // Writes the blocks of `properties` into an encoded JPEG or PNG. The
  // top-level "Orientation" wins over the one of "{TIFF}".
  static std::optional<std::vector<uint8_t>> writeIntoFile(std::span<const uint8_t> data,
                                                           const Value& properties);
  // Whether `properties` hold anything writeIntoFile would write.
  static bool carriesAny(const Value& properties);
  // The same properties as raw EXIF and XMP items; IPTC travels as XMP.
  static EmbeddedMetadata itemsFor(const Value& properties);

  // The JPEG marker payloads that carry the same properties: APP1 ("Exif"
  // and the TIFF structure) and APP13 (the Photoshop resource holding IPTC),
  // each empty when there is nothing to carry. Empty when a payload would
  // not fit in one marker.
  struct JpegMarkers {
    std::vector<uint8_t> app1;
    std::vector<uint8_t> app13;
  };
  static std::optional<JpegMarkers> jpegMarkersFor(const Value& properties);
};

}  // namespace plat::imageio
