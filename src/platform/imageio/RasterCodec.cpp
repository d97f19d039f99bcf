/*
 * Turns compressed bytes into RGBA pixels and back, with OpenCV doing the coding except for PNG
 * output, which goes to PngEncoder. Each decoding path runs isWhole() before OpenCV sees the data,
 * since a decoder may report success on a cut-off file. decode() takes whatever layout comes out
 * and normalises it through rgbaFrom(). The two decodeColour methods share decodedColourOfSize(),
 * which yields pixels only when they can be written straight into the caller's buffer, so a
 * refusal happens before the first write to it.
 */
#include "platform/imageio/RasterCodec.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/ColorProfileReader.h"
#include "platform/imageio/ImageHeader.h"
#include "platform/imageio/PngChunkWalk.h"
#include "platform/imageio/PngEncoder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace plat::imageio {

namespace {

// libjpeg fills a cut-off scan with grey and reports success, so a JPEG is
// only accepted when its end-of-image marker follows the first scan.
bool jpegIsComplete(std::span<const uint8_t> data) {
  // Starts past the two bytes of the start-of-image marker; from here each segment is a marker,
  // then a length.
  size_t offset = 2;
  while (offset + 4 <= data.size()) {
    if (data[offset] != 0xFF) return false;
    const uint8_t marker = data[offset + 1];
    // A marker may be preceded by extra 0xFF fill bytes. Moving on by one byte lets the last of
    // them serve as the marker's prefix.
    if (marker == 0xFF) {
      ++offset;
      continue;
    }
    // The length counts its own two bytes but not the marker's, so a value under 2 is malformed.
    // For FF E0 00 10 it is 16, and the offset moves on by 18.
    const size_t length = (static_cast<size_t>(data[offset + 2]) << 8) | data[offset + 3];
    if (length < 2) return false;
    offset += 2 + length;
    // 0xDA starts the scan. The compressed data after its header has no length field, so the walk
    // ends here and a byte search takes over.
    if (marker == 0xDA) break;
  }
  if (offset >= data.size()) return false;
  // Inside scan data a 0xFF byte is followed by a stuffed zero, so the pair FF D9 there is the end
  // marker and not picture data.
  for (size_t i = offset; i + 1 < data.size(); ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xD9) return true;
  }
  return false;
}

// The decoders allocate what the file claims before they find it missing, so
// the structure is checked first.
bool isWhole(std::span<const uint8_t> data, ImageFormat format) {
  if (format == ImageFormat::Jpeg) return jpegIsComplete(data);
  // Formats other than JPEG and PNG pass without a check and are left to the decoder.
  return format != ImageFormat::Png || PngChunkWalk::isSound(data);
}

// Eight-bit input is returned as it is, sharing its pixels with the source. Sixteen-bit values are
// divided by 257, which maps 65535 to 255 exactly, where dividing by 256 would give just under
// 256. Other depths keep their scale, and convertTo clamps what does not fit.
cv::Mat toEightBits(const cv::Mat& source) {
  if (source.depth() == CV_8U) return source;
  cv::Mat result;
  const double scale = source.depth() == CV_16U ? 1.0 / 257.0 : 1.0;
  source.convertTo(result, CV_8U, scale);
  return result;
}

std::optional<graphics::Image> rgbaFrom(const cv::Mat& decoded) {
  const cv::Mat eight = toEightBits(decoded);
  cv::Mat rgba;
  // OpenCV's colour order is blue first, so the three- and four-channel cases swap red and blue.
  // Grey and BGR input come out with an alpha of 255.
  switch (eight.channels()) {
    case 1:
      cv::cvtColor(eight, rgba, cv::COLOR_GRAY2RGBA);
      break;
    case 3:
      cv::cvtColor(eight, rgba, cv::COLOR_BGR2RGBA);
      break;
    default:
      cv::cvtColor(eight, rgba, cv::COLOR_BGRA2RGBA);
      break;
  }
  const auto stride = static_cast<int>(rgba.step[0]);
  return graphics::Image::fromRGBA(rgba.cols, rgba.rows,
                                   std::span<const uint8_t>(rgba.data, rgba.step[0] * rgba.rows), stride);
}

int percent(double quality) {
  // Out-of-range qualities are clamped before rounding: 0.856 gives 86 and 1.5 gives 100.
  return static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0));
}

std::vector<int> encodeParameters(double quality) {
  return {cv::IMWRITE_JPEG_QUALITY, percent(quality)};
}

// The BGR pixels of a complete 8-bit three-channel JPEG or PNG of exactly
// width x height needing no colour conversion, bound for `rgbaBytes` of
// tightly packed RGBA; empty for anything else.
cv::Mat decodedColourOfSize(std::span<const uint8_t> data, ImageFormat format, int width, int height,
                            size_t rgbaBytes) {
  // The buffer size is compared first, before any data is read: a 3 x 2 picture needs exactly 24
  // bytes. Positive sides are required before the casts to size_t, which would turn a negative one
  // into a huge number.
  if ((format != ImageFormat::Jpeg && format != ImageFormat::Png) || width <= 0 || height <= 0 ||
      rgbaBytes != size_t(width) * size_t(height) * 4)
    return {};
  // The header settles most refusals without decoding. The full structure check and the profile
  // lookup follow only for a picture that could fit.
  const auto header = ImageHeader::read(data, format);
  if (!header || header->width != width || header->height != height || header->bitDepth != 8 ||
      header->isGray || header->hasAlpha)
    return {};
  if (!isWhole(data, format)) return {};
  if (ColorProfileReader::needsConversion(data, format)) return {};
  try {
    // The matrix only wraps the caller's bytes. The const_cast is needed because cv::Mat takes no
    // const pointer; imdecode just reads them.
    const cv::Mat buffer(1, static_cast<int>(data.size()), CV_8U, const_cast<uint8_t*>(data.data()));
    cv::Mat decoded = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
    // The result is compared again with what the header promised, because the callers map exactly
    // three 8-bit channels onto a target of this size.
    if (decoded.type() == CV_8UC3 && decoded.cols == width && decoded.rows == height) return decoded;
  } catch (const cv::Exception& error) {
    logWarning("Image data cannot be decoded: {}", error.what());
  }
  return {};
}

}  // namespace

std::optional<graphics::Image> RasterCodec::decode(std::span<const uint8_t> data, ImageFormat format) {
  if (format == ImageFormat::Heic) return std::nullopt;
  if (!isWhole(data, format)) {
    logWarning("Image data is truncated or is not a {} ({} bytes)", typeIdentifier(format), data.size());
    return std::nullopt;
  }
  cv::Mat decoded;
  try {
    const cv::Mat buffer(1, static_cast<int>(data.size()), CV_8U, const_cast<uint8_t*>(data.data()));
    // IMREAD_UNCHANGED keeps the stored depth and channels, alpha included, and does not apply an
    // EXIF orientation.
    decoded = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception& error) {
    logWarning("Image data cannot be decoded: {}", error.what());
    return std::nullopt;
  }
  // imdecode can also report unreadable data by returning an empty matrix instead of throwing.
  if (decoded.empty() || decoded.dims != 2) {
    logWarning("Image data cannot be decoded ({} bytes)", data.size());
    return std::nullopt;
  }
  return rgbaFrom(decoded);
}

bool RasterCodec::decodeColourInto(std::span<const uint8_t> data, ImageFormat format, int width, int height,
                                   std::span<uint8_t> rgba) {
  const cv::Mat decoded = decodedColourOfSize(data, format, width, height, rgba.size());
  if (decoded.empty()) return false;
  cv::Mat target(height, width, CV_8UC4, rgba.data());
  // Pairs of source and target channel: red from 2 to 0, green from 1 to 1, blue from 0 to 2.
  // Target channel 3 is not named, so the alpha already in the buffer stays.
  const int fromTo[] = {2, 0, 1, 1, 0, 2};
  cv::mixChannels(&decoded, 1, &target, 1, fromTo, 3);
  return true;
}

bool RasterCodec::decodeColourWithAlphaInto(std::span<const uint8_t> data, ImageFormat format, int width,
                                            int height, std::span<const uint8_t> alpha,
                                            std::span<uint8_t> rgba) {
  // Negative sides count as zero here, so that the cast cannot wrap; decodedColourOfSize() then
  // refuses them.
  if (!alpha.empty() && alpha.size() != size_t(std::max(0, width)) * size_t(std::max(0, height)))
    return false;
  const cv::Mat decoded = decodedColourOfSize(data, format, width, height, rgba.size());
  if (decoded.empty()) return false;
  cv::Mat target(height, width, CV_8UC4, rgba.data());
  if (alpha.empty()) {
    // Writes into `target` in place: its size and type already match.
    cv::cvtColor(decoded, target, cv::COLOR_BGR2RGBA);
    return true;
  }
  const cv::Mat sources[] = {decoded, cv::Mat(height, width, CV_8UC1, const_cast<uint8_t*>(alpha.data()))};
  // mixChannels numbers the channels across both sources: 0 to 2 are the decoded blue, green and
  // red, and 3 is the alpha plane.
  const int fromTo[] = {2, 0, 1, 1, 0, 2, 3, 3};
  cv::mixChannels(sources, 2, &target, 1, fromTo, 4);
  return true;
}

std::optional<std::vector<uint8_t>> RasterCodec::encode(const graphics::Image& image, ImageFormat format,
                                                        double quality) {
  if (image.isEmpty() || (format != ImageFormat::Jpeg && format != ImageFormat::Png)) return std::nullopt;
  if (format == ImageFormat::Png) return PngEncoder::encodeToMemory(image);
  const cv::Mat rgba(image.pixelHeight(), image.pixelWidth(), CV_8UC4,
                     const_cast<uint8_t*>(image.pixels().data()));
  cv::Mat ordered;
  // Alpha is dropped without blending, so a transparent pixel shows its stored colour in the JPEG.
  cv::cvtColor(rgba, ordered, cv::COLOR_RGBA2BGR);
  std::vector<uint8_t> bytes;
  try {
    if (!cv::imencode(".jpg", ordered, bytes, encodeParameters(quality))) {
      logError("Unexpected error : cannot encode a {}x{} image", image.pixelWidth(), image.pixelHeight());
      return std::nullopt;
    }
  } catch (const cv::Exception& error) {
    logError("Unexpected error : cannot encode image: {}", error.what());
    return std::nullopt;
  }
  return bytes;
}

}  // namespace plat::imageio
