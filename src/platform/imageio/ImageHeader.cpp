/*
 * Reads size, bit depth, gray and alpha out of the fixed header fields of PNG, JPEG and WebP bytes
 * without decoding pixels. ImageHeader::read picks the parser for the format its caller already
 * knows, and each parser checks lengths before it touches a field. The size check at the end of
 * read applies to all of them; HEIC has no parser here and gives an empty result.
 */
#include "platform/imageio/ImageHeader.h"

#include <cstring>

namespace plat::imageio {

namespace {

uint32_t bigEndian(std::span<const uint8_t> data, size_t offset, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | data[offset + static_cast<size_t>(i)];
  return value;
}

uint32_t littleEndian(std::span<const uint8_t> data, size_t offset, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | data[offset + static_cast<size_t>(i)];
  return value;
}

std::optional<ImageHeader> pngHeader(std::span<const uint8_t> data) {
  // 33 bytes are the 8 of the signature plus a whole IHDR chunk: length 4, type 4, data 13,
  // checksum 4.
  if (data.size() < 33 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  ImageHeader header;
  header.width = static_cast<int>(bigEndian(data, 16, 4));
  header.height = static_cast<int>(bigEndian(data, 20, 4));
  header.bitDepth = data[24];
  const uint8_t colourType = data[25];
  // PNG colour types 0 and 4 are gray, and 4 and 6 carry an alpha channel.
  header.isGray = colourType == 0 || colourType == 4;
  header.hasAlpha = colourType == 4 || colourType == 6;
  return header;
}

// C4, C8 and CC lie in the same range but are Huffman tables, a reserved code and arithmetic
// coding conditions, not frames.
bool isStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageHeader> jpegHeader(std::span<const uint8_t> data) {
  size_t offset = 2;
  while (offset + 4 <= data.size()) {
    if (data[offset] != 0xFF) return std::nullopt;
    const uint8_t marker = data[offset + 1];
    // A marker may be preceded by extra FF fill bytes, so step one byte and look again.
    if (marker == 0xFF) {
      ++offset;
      continue;
    }
    const size_t length = bigEndian(data, offset + 2, 2);
    if (isStartOfFrame(marker)) {
      // The length counts its own two bytes, so 8 reaches just to the component count at offset +
      // 9, the last byte read below.
      if (length < 8 || offset + 2 + length > data.size()) return std::nullopt;
      ImageHeader header;
      header.bitDepth = data[offset + 4];
      header.height = static_cast<int>(bigEndian(data, offset + 5, 2));
      header.width = static_cast<int>(bigEndian(data, offset + 7, 2));
      header.isGray = data[offset + 9] == 1;
      return header;
    }
    // Compressed data follows the start of scan, where segments can no longer be walked. A length
    // below 2 cannot even cover its own field.
    if (length < 2 || marker == 0xDA) return std::nullopt;
    offset += 2 + length;
  }
  return std::nullopt;
}

std::optional<ImageHeader> webpHeader(std::span<const uint8_t> data) {
  if (data.size() < 30) return std::nullopt;
  ImageHeader header;
  if (std::memcmp(data.data() + 12, "VP8X", 4) == 0) {
    header.hasAlpha = (data[20] & 0x10) != 0;
    // The extended header stores each side less one in 24 bits: bytes 7F 07 00 are 1919, so the
    // width is 1920.
    header.width = static_cast<int>(littleEndian(data, 24, 3)) + 1;
    header.height = static_cast<int>(littleEndian(data, 27, 3)) + 1;
  } else if (std::memcmp(data.data() + 12, "VP8L", 4) == 0) {
    // Lossless WebP packs 14 bits of width less one, 14 bits of height less one and an alpha bit
    // after its signature byte.
    const uint32_t bits = littleEndian(data, 21, 4);
    header.width = static_cast<int>(bits & 0x3FFF) + 1;
    header.height = static_cast<int>((bits >> 14) & 0x3FFF) + 1;
    header.hasAlpha = ((bits >> 28) & 1) != 0;
  } else if (std::memcmp(data.data() + 12, "VP8 ", 4) == 0) {
    // The two bits above the 14 of the size are a scaling hint and are masked off.
    header.width = static_cast<int>(littleEndian(data, 26, 2) & 0x3FFF);
    header.height = static_cast<int>(littleEndian(data, 28, 2) & 0x3FFF);
  } else {
    return std::nullopt;
  }
  return header;
}

}  // namespace

std::optional<ImageHeader> ImageHeader::read(std::span<const uint8_t> data, ImageFormat format) {
  std::optional<ImageHeader> header;
  switch (format) {
    case ImageFormat::Png:
      header = pngHeader(data);
      break;
    case ImageFormat::Jpeg:
      header = jpegHeader(data);
      break;
    case ImageFormat::Webp:
      header = webpHeader(data);
      break;
    case ImageFormat::Heic:
      break;
  }
  // A PNG side of 2^31 or more turns negative in the cast to int and is refused here along with
  // zero.
  if (!header || header->width <= 0 || header->height <= 0) return std::nullopt;
  return header;
}

}  // namespace plat::imageio
