#pragma once

// Reading image files: JPEG, PNG, WebP and HEIC. A source is made from a
// file's bytes; creating it reads only the headers and the metadata (so a
// caller can ask for the size and properties of a huge photo cheaply), and
// the pixels are decoded on request. Bad or unsupported data makes no source
// (empty optional and a log line); nothing here throws.

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/ImageHeader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace plat::imageio {

class ImageSource {
 public:
  static constexpr int64_t kMaximumPixelCount = ImageHeader::kMaximumPixelCount;

  static std::optional<ImageSource> createWithData(std::vector<uint8_t> data);
  static std::optional<ImageSource> createWithFile(const std::filesystem::path& path);

  ImageFormat format() const { return format_; }
  std::string_view type() const { return typeIdentifier(format_); }
  // Stored size, before the orientation is applied.
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  // EXIF orientation 1..8 (1 when the file says nothing or something invalid).
  int orientation() const { return orientation_; }
  // Top-level "PixelWidth", "PixelHeight", "Orientation", "DPIWidth",
  // "DPIHeight", "ColorModel" ("RGB" or "Gray"), "Depth", "HasAlpha", then
  // the blocks the file has among "{TIFF}", "{EXIF}", "{GPS}" and "{IPTC}".
  const Value& properties() const { return properties_; }
  std::span<const uint8_t> data() const { return *data_; }

  // The pixels as stored, carrying the orientation (not turned).
  std::optional<graphics::Image> createImage() const;
  // The pixels turned upright (orientation Up); with maxPixelSize > 0 scaled
  // down so that the longer side is at most that.
  std::optional<graphics::Image> createUprightImage(int maxPixelSize = 0) const;

 private:
  ImageSource() = default;
  bool readHeaderAndMetadata();
  void fillProperties(const Value& blocks, int bitDepth, bool isGray, bool hasAlpha);
  std::optional<graphics::Image> decodeStoredPixels() const;

  std::shared_ptr<const std::vector<uint8_t>> data_;
  ImageFormat format_ = ImageFormat::Jpeg;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  int orientation_ = 1;
  Value properties_;
};

}  // namespace plat::imageio
