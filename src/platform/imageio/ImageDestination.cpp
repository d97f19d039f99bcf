/*
 * Holds one image with its properties and encodes it as JPEG, PNG or, where libheif can, HEIC,
 * into memory or a file. An image has to be added before finalize() or finalizeToFile(), which
 * otherwise fail. Both prepare the properties with propertiesToWrite() and prefer
 * encodeStreaming(), which passes chunks to a sink and reports through a flag whether it took the
 * job. When it did not, finalize() encodes into a whole buffer and attaches the metadata by
 * format.
 */
#include "platform/imageio/ImageDestination.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ColorProfile.h"
#include "platform/imageio/HeifCodec.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegEncoder.h"
#include "platform/imageio/MetadataCodec.h"
#include "platform/imageio/MetadataTags.h"
#include "platform/imageio/PngEncoder.h"
#include "platform/imageio/RasterCodec.h"

#include <algorithm>
#include <cmath>

namespace plat::imageio {

namespace {

constexpr int64_t kExifColorSpaceSRGB = 1;
// TIFF numbers inch and centimetre 2 and 3 where JFIF uses 1 and 2, so jfifDensityFor() has to
// translate the unit.
constexpr int64_t kResolutionUnitInch = 2;
constexpr int64_t kResolutionUnitCentimetre = 3;
constexpr uint8_t kJfifDotsPerInch = 1;
constexpr uint8_t kJfifDotsPerCentimetre = 2;

uint16_t jfifDensity(double resolution) {
  // JFIF stores densities in 16 bits and does not allow 0: 71.6 becomes 72, 0.3 becomes 1 and
  // 100000 becomes 65535.
  return static_cast<uint16_t>(std::clamp(std::lround(resolution), 1L, 65535L));
}

// The resolution the EXIF block will say (the TIFF block's, else the DPI),
// in JFIF's terms; only the aspect ratio when there is none.
JpegEncoder::FileTags jfifDensityFor(const Value& properties) {
  JpegEncoder::FileTags tags;
  const Value* tiff = properties.find(kTiffBlock);
  double x = 0, y = 0;
  int64_t unit = kResolutionUnitInch;
  if (tiff && tiff->contains("XResolution")) {
    x = (*tiff)["XResolution"].asDouble();
    // A lone XResolution is taken to hold for both directions.
    y = tiff->contains("YResolution") ? (*tiff)["YResolution"].asDouble() : x;
    unit = tiff->contains("ResolutionUnit") ? (*tiff)["ResolutionUnit"].asInt() : kResolutionUnitInch;
  } else if (properties.contains(kDPIWidth) && properties.contains(kDPIHeight)) {
    x = properties[kDPIWidth].asDouble();
    y = properties[kDPIHeight].asDouble();
  }
  // Written as a negation so that NaN is rejected too. A TIFF unit of 1, which means no absolute
  // unit, also returns the default tags.
  if (!(x > 0 && y > 0) || (unit != kResolutionUnitInch && unit != kResolutionUnitCentimetre)) return tags;
  tags.densityUnit = unit == kResolutionUnitInch ? kJfifDotsPerInch : kJfifDotsPerCentimetre;
  tags.xDensity = jfifDensity(x);
  tags.yDensity = jfifDensity(y);
  return tags;
}

}  // namespace

std::vector<std::string> ImageDestination::writableTypes() {
  std::vector<std::string> types{std::string(kTypeJpeg), std::string(kTypePng)};
  // Looked up on each call, so create() refuses HEIC when the libheif in use has no encoder.
  if (HeifCodec::canEncode()) types.emplace_back(kTypeHeic);
  return types;
}

bool ImageDestination::canWriteType(std::string_view type) {
  const auto types = writableTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<ImageDestination> ImageDestination::create(std::string_view type, double quality) {
  const auto format = formatFromTypeIdentifier(type);
  if (!format || !canWriteType(type)) {
    logError("Unexpected error : images of type {} cannot be written", type);
    return std::nullopt;
  }
  // A quality of 1.7 is stored as 1, keeping to the 0..1 range HeifCodec::encode() expects.
  return ImageDestination(*format, std::clamp(quality, 0.0, 1.0));
}

void ImageDestination::addImage(const graphics::Image& image, const Value& properties) {
  addImage(graphics::Image(image), properties);
}

void ImageDestination::addImage(graphics::Image&& image, const Value& properties) {
  addImage(std::make_shared<const graphics::Image>(std::move(image)), properties);
}

// The other overloads end here. A second call replaces the earlier image and its properties, and
// properties that are no dictionary become an empty one, so later lookups have one to work on.
void ImageDestination::addImage(std::shared_ptr<const graphics::Image> image, const Value& properties) {
  image_ = std::move(image);
  properties_ = properties.isDictionary() ? properties : Value::dictionary();
}

bool ImageDestination::addImageFromSource(const ImageSource& source, const Value& properties) {
  auto image = source.createImage();
  // On failure an image added earlier stays in place.
  if (!image) return false;
  addImage(*image, properties);
  return true;
}

// Dereferences image_, so callers make sure there is one first.
Value ImageDestination::propertiesToWrite() const {
  Value properties = properties_;
  const auto imageOrientation = static_cast<int>(image_->orientation());
  // An orientation given by the caller wins. Otherwise the image's own is written, unless it is 1,
  // the upright default.
  if (!properties.contains(kOrientation) && imageOrientation != 1)
    properties[kOrientation] = imageOrientation;
  // Properties copied from a photo describe the photo; the file holds this
  // image, whose size may differ (a canvas, a crop).
  if (Value* exif = properties.find(kExifBlock); exif && exif->isDictionary()) {
    (*exif)["PixelXDimension"] = image_->pixelWidth();
    (*exif)["PixelYDimension"] = image_->pixelHeight();
    // The pixels are in the working space whatever the photo's were.
    (*exif)["ColorSpace"] = kExifColorSpaceSRGB;
  }
  return properties;
}

// The result counts only when handled is true. With handled false nothing has reached the sink, so
// the caller is free to encode another way.
bool ImageDestination::encodeStreaming(const Value& properties,
                                       const std::function<bool(std::span<const uint8_t>)>& sink,
                                       bool& handled) const {
  handled = false;
  if (format_ == ImageFormat::Png && !MetadataCodec::carriesAny(properties)) {
    // Set before encoding starts: once chunks may have gone out, a failure is final and must not
    // lead to a second attempt.
    handled = true;
    return PngEncoder::encode(*image_, sink);
  }
  if (format_ != ImageFormat::Jpeg) return false;
  const auto markers = MetadataCodec::jpegMarkersFor(properties);
  // Without markers the JPEG is left to the buffered path, still with handled false.
  if (!markers) return false;
  handled = true;
  // 0xE1 and 0xED are the marker codes of APP1 and APP13.
  const JpegEncoder::Marker list[] = {{0xE1, markers->app1}, {0xED, markers->app13}};
  JpegEncoder::FileTags tags = jfifDensityFor(properties);
  tags.iccProfile = ColorProfile::sRGB().bytes();
  return JpegEncoder::encode(*image_, quality_, list, sink, tags);
}

std::optional<std::vector<uint8_t>> ImageDestination::finalize() const {
  if (!image_ || image_->isEmpty()) {
    logError("Unexpected error : no image to write");
    return std::nullopt;
  }
  const Value properties = propertiesToWrite();
  std::vector<uint8_t> streamed;
  bool handled = false;
  const bool streamedWhole = encodeStreaming(
      properties,
      [&streamed](std::span<const uint8_t> chunk) {
        streamed.insert(streamed.end(), chunk.begin(), chunk.end());
        return true;
      },
      handled);
  if (handled) return streamedWhole ? std::optional(std::move(streamed)) : std::nullopt;
  if (format_ == ImageFormat::Heic) {
    // HEIC takes its metadata as items during encoding, not written in afterwards.
    return HeifCodec::encode(*image_, quality_, MetadataCodec::itemsFor(properties));
  }
  // What remains is PNG with metadata and JPEG whose markers could not be built. The pixels are
  // encoded first, then the metadata goes into the finished bytes.
  auto encoded = RasterCodec::encode(*image_, format_, quality_);
  if (!encoded) return std::nullopt;
  return MetadataCodec::writeIntoFile(*encoded, properties);
}

bool ImageDestination::finalizeToFile(const std::filesystem::path& path) const {
  // The image check comes first because propertiesToWrite() needs one. HEIC never streams, so it
  // opens no stream here.
  if (image_ && !image_->isEmpty() && (format_ == ImageFormat::Jpeg || format_ == ImageFormat::Png)) {
    // Straight into the file: no second full-size buffer.
    AtomicFileStream file(path);
    bool handled = false;
    const bool encoded = encodeStreaming(
        propertiesToWrite(), [&file](std::span<const uint8_t> chunk) { return file.append(chunk); }, handled);
    // The commit is reached only when the encoder reported success; a failed encoding returns
    // false without it.
    if (handled) return encoded && file.commit();
  }
  // Reached with nothing appended or committed above. finalize() also logs the missing image.
  auto bytes = finalize();
  return bytes && AtomicFile::write(path, *bytes);
}

}  // namespace plat::imageio
