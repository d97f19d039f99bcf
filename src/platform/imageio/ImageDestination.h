#pragma once

// Writing image files: JPEG (quality 0..1, alpha dropped), PNG (straight
// alpha) and HEIC (quality 0..1, alpha kept) when this machine's libheif has
// an HEVC encoder. One image per destination; the property dictionary's
// "{TIFF}", "{EXIF}", "{GPS}" and "{IPTC}" blocks and its top-level
// "Orientation" and DPI go into the file as EXIF and IPTC (XMP in HEIC).
// The pixels are in the working space, so every file is tagged sRGB (the
// ICC profile in JPEG, the sRGB chunk in PNG, an nclx colour box in HEIC),
// an "{EXIF}" block says ColorSpace 1 whatever the photo said, and a JPEG's
// JFIF density is the resolution its EXIF block gives.

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ImageFormat.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::imageio {

class ImageSource;

class ImageDestination {
 public:
  // Type identifiers this machine can write ("public.jpeg", "public.png" and,
  // when libheif has an encoder, "public.heic").
  static std::vector<std::string> writableTypes();
  static bool canWriteType(std::string_view type);
  static bool canWriteHeic() { return canWriteType(kTypeHeic); }

  // Empty (and a log line) for a type that cannot be written here.
  static std::optional<ImageDestination> create(std::string_view type, double quality = 1.0);

  // The image's pixels as stored; the orientation written is the properties'
  // top-level "Orientation" when present, else the image's own. An "{EXIF}"
  // block gets this image's pixel size, whatever the properties said.
  void addImage(const graphics::Image& image, const Value& properties = {});
  void addImage(graphics::Image&& image, const Value& properties = {});
  // Shares the caller's image, which must not change until the file is made.
  void addImage(std::shared_ptr<const graphics::Image> image, const Value& properties = {});
  // Image 0 of the source, decoded and written again (not turned).
  bool addImageFromSource(const ImageSource& source, const Value& properties = {});

  // The encoded file; empty when no image was added or encoding failed.
  std::optional<std::vector<uint8_t>> finalize() const;
  // Writes the encoded file atomically.
  bool finalizeToFile(const std::filesystem::path& path) const;

  ImageFormat format() const { return format_; }
  double quality() const { return quality_; }

 private:
  ImageDestination(ImageFormat format, double quality) : format_(format), quality_(quality) {}
  Value propertiesToWrite() const;
  // JPEG with the metadata written as the file is made, and PNG with no
  // metadata to write, each straight into `sink`; `handled` false when the
  // caller takes the long way (a PNG with metadata, JPEG metadata too large
  // for its markers, HEIC).
  bool encodeStreaming(const Value& properties, const std::function<bool(std::span<const uint8_t>)>& sink,
                       bool& handled) const;

  ImageFormat format_;
  double quality_;
  std::shared_ptr<const graphics::Image> image_;
  Value properties_;
};

}  // namespace plat::imageio
