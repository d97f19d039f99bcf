/*
 * Maps image formats to type identifiers and file extensions, and recognises a format from a
 * file's leading bytes. The reverse lookup searches through typeIdentifier, so the two directions
 * cannot disagree. sniffFormat compares fixed signatures with startsWith and leaves HEIC to
 * isHeifBrand.
 */
#include "platform/imageio/ImageFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace plat::imageio {

std::string_view typeIdentifier(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return kTypeJpeg;
    case ImageFormat::Png:
      return kTypePng;
    case ImageFormat::Webp:
      return kTypeWebp;
    case ImageFormat::Heic:
      return kTypeHeic;
  }
  return kTypeJpeg;
}

std::optional<ImageFormat> formatFromTypeIdentifier(std::string_view type) {
  // A format left out of this list would have an identifier but could not be found by it.
  for (auto format : {ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Webp, ImageFormat::Heic}) {
    if (typeIdentifier(format) == type) return format;
  }
  return std::nullopt;
}

std::string_view fileExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return "jpg";
    case ImageFormat::Png:
      return "png";
    case ImageFormat::Webp:
      return "webp";
    case ImageFormat::Heic:
      return "HEIC";
  }
  return "jpg";
}

// Data that ends too early is simply no match, so short or empty input can be probed at any of
// these offsets.
static bool startsWith(std::span<const uint8_t> data, size_t offset, std::string_view bytes) {
  return data.size() >= offset + bytes.size() &&
         std::memcmp(data.data() + offset, bytes.data(), bytes.size()) == 0;
}

static bool isHeifBrand(std::span<const uint8_t> data) {
  // Bytes 0 to 3 are the box size, which varies; the major brand follows at byte 8.
  if (!startsWith(data, 4, "ftyp")) return false;
  static constexpr std::array<std::string_view, 6> brands{"heic", "heix", "mif1", "msf1", "heim", "heis"};
  return std::any_of(brands.begin(), brands.end(),
                     [&](std::string_view brand) { return startsWith(data, 8, brand); });
}

std::optional<ImageFormat> sniffFormat(std::span<const uint8_t> data) {
  if (startsWith(data, 0, "\xFF\xD8\xFF")) return ImageFormat::Jpeg;
  if (startsWith(data, 0, "\x89PNG\r\n\x1A\n")) return ImageFormat::Png;
  // RIFF is also the container of WAV and AVI, so the form type after the size field decides.
  if (startsWith(data, 0, "RIFF") && startsWith(data, 8, "WEBP")) return ImageFormat::Webp;
  if (isHeifBrand(data)) return ImageFormat::Heic;
  return std::nullopt;
}

}  // namespace plat::imageio
