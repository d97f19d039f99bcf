/*
 * Walks the structure of a picture file to find its ICC profile, without decoding pixels.
 * embeddedBytes picks the walker for the format, embeddedProfile opens what it found, and
 * needsConversion and convertIntoWorkingSpace build on that. The walkers here check a declared
 * length against the data left before they take a span of it. Nothing is kept between calls, so
 * each one searches the file again.
 */
#include "platform/imageio/ColorProfileReader.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/HeifCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

namespace plat::imageio {

namespace {

// Profiles larger than this are not real ones.
constexpr size_t kMaximumProfileBytes = size_t(16) << 20;
// The length is spelled out because the signature ends in a zero byte, at which a string_view made
// from the bare literal would stop.
constexpr std::string_view kJpegIccSignature{"ICC_PROFILE\0", 12};

uint32_t bigEndian32(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

uint32_t littleEndian32(const uint8_t* bytes) {
  return (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
}

// APP2 markers before the first scan: "ICC_PROFILE\0", sequence number,
// count, then that piece of the profile.
std::vector<uint8_t> jpegProfile(std::span<const uint8_t> data) {
  // Sorted by sequence number, so the markers may come in any order; a repeated number replaces
  // the earlier piece.
  std::map<uint8_t, std::span<const uint8_t>> pieces;
  size_t offset = 2;
  while (offset + 4 <= data.size() && data[offset] == 0xFF) {
    const uint8_t marker = data[offset + 1];
    // A marker may be preceded by extra 0xFF fill bytes, which are stepped over one at a time.
    if (marker == 0xFF) {
      ++offset;
      continue;
    }
    // The length counts its own two bytes but not the marker's: a length of 16 means 14 bytes of
    // payload from offset + 4, and the next marker at offset + 18.
    const size_t length = (size_t(data[offset + 2]) << 8) | data[offset + 3];
    if (marker == 0xDA || length < 2 || offset + 2 + length > data.size()) break;
    const auto payload = data.subspan(offset + 4, length - 2);
    if (marker == 0xE2 && payload.size() > kJpegIccSignature.size() + 2 &&
        std::memcmp(payload.data(), kJpegIccSignature.data(), kJpegIccSignature.size()) == 0)
      pieces[payload[kJpegIccSignature.size()]] = payload.subspan(kJpegIccSignature.size() + 2);
    offset += 2 + length;
  }
  std::vector<uint8_t> profile;
  for (const auto& [sequence, piece] : pieces) profile.insert(profile.end(), piece.begin(), piece.end());
  return profile;
}

std::vector<uint8_t> inflated(std::span<const uint8_t> compressed) {
  // Starts at four times the input, between 4096 bytes and the maximum: 500 bytes in give 4096,
  // 3000 give 12,000.
  std::vector<uint8_t> out(std::min(kMaximumProfileBytes, std::max<size_t>(compressed.size() * 4, 4096)));
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = uInt(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    // A full buffer doubles up to the maximum. Stopping there leaves the status at Z_OK, so the
    // result below is empty.
    if (stream.total_out == out.size()) {
      if (out.size() >= kMaximumProfileBytes) break;
      out.resize(std::min(kMaximumProfileBytes, out.size() * 2));
    }
    // Set anew on each round, because resizing may have moved the buffer.
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = uInt(out.size() - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
  }
  // Only a stream that reached its end counts; a truncated or damaged one yields nothing instead
  // of part of a profile.
  out.resize(status == Z_STREAM_END ? stream.total_out : 0);
  inflateEnd(&stream);
  if (out.empty()) logWarning("A PNG colour profile cannot be inflated");
  return out;
}

// Chunks before the image data: the iCCP chunk is a name, a zero, the
// compression method (0) and the zlib stream.
std::vector<uint8_t> pngProfile(std::span<const uint8_t> data) {
  size_t offset = 8;
  while (offset + 12 <= data.size()) {
    const size_t length = bigEndian32(&data[offset]);
    const std::string_view type(reinterpret_cast<const char*>(&data[offset + 4]), 4);
    // A chunk has 12 bytes besides its data: length, type and checksum. The loop condition
    // guarantees that these are present, so the subtraction cannot wrap.
    if (type == "IDAT" || length > data.size() - offset - 12) break;
    if (type == "iCCP") {
      const auto body = data.subspan(offset + 8, length);
      const auto nameEnd = std::find(body.begin(), body.end(), uint8_t{0});
      // Skips the zero and the method byte: a name of 4 characters has its zero at 4, the method
      // at 5 and the stream at 6.
      const size_t start = size_t(nameEnd - body.begin()) + 2;
      if (nameEnd == body.end() || start > body.size() || body[start - 1] != 0) return {};
      return inflated(body.subspan(start));
    }
    offset += 12 + length;
  }
  return {};
}

// RIFF chunks after "RIFF", size, "WEBP": the ICCP chunk holds the profile.
std::vector<uint8_t> webpProfile(std::span<const uint8_t> data) {
  size_t offset = 12;
  while (offset + 8 <= data.size()) {
    const size_t length = littleEndian32(&data[offset + 4]);
    if (length > data.size() - offset - 8) break;
    if (std::memcmp(&data[offset], "ICCP", 4) == 0) {
      const auto body = data.subspan(offset + 8, length);
      return {body.begin(), body.end()};
    }
    // Chunks are padded to an even size and the length leaves the padding out: a length of 5 moves
    // on by 8 + 5 + 1 = 14.
    offset += 8 + length + (length % 2);
  }
  return {};
}

}  // namespace

std::vector<uint8_t> ColorProfileReader::embeddedBytes(std::span<const uint8_t> data, ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return jpegProfile(data);
    case ImageFormat::Png:
      return pngProfile(data);
    case ImageFormat::Webp:
      return webpProfile(data);
    case ImageFormat::Heic:
      return HeifCodec::embeddedColorProfile(data);
  }
  return {};
}

std::optional<ColorProfile> ColorProfileReader::embeddedProfile(std::span<const uint8_t> data,
                                                                ImageFormat format) {
  auto bytes = embeddedBytes(data, format);
  if (bytes.empty()) return std::nullopt;
  return ColorProfile::fromBytes(std::move(bytes));
}

bool ColorProfileReader::needsConversion(std::span<const uint8_t> data, ImageFormat format) {
  const auto profile = embeddedProfile(data, format);
  return profile && !profile->isSRGB();
}

void ColorProfileReader::convertIntoWorkingSpace(std::span<const uint8_t> data, ImageFormat format,
                                                 graphics::Image& image) {
  const auto profile = embeddedProfile(data, format);
  // When the conversion is refused the pixels stay as they are and count as sRGB; convertToSRGB
  // has logged why.
  if (profile && !profile->isSRGB()) profile->convertToSRGB(image.mutablePixels());
}

}  // namespace plat::imageio
