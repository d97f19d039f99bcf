#include "platform/imageio/ImageDestination.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/HeifCodec.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/MetadataCodec.h"
#include "platform/imageio/MetadataTags.h"
#include "platform/imageio/RasterCodec.h"

#include <algorithm>

namespace plat::imageio {

std::vector<std::string> ImageDestination::writableTypes() {
  std::vector<std::string> types{std::string(kTypeJpeg), std::string(kTypePng)};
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
  return ImageDestination(*format, std::clamp(quality, 0.0, 1.0));
}

void ImageDestination::addImage(const graphics::Image& image, const Value& properties) {
  image_ = image;
  properties_ = properties.isDictionary() ? properties : Value::dictionary();
}

bool ImageDestination::addImageFromSource(const ImageSource& source, const Value& properties) {
  auto image = source.createImage();
  if (!image) return false;
  addImage(*image, properties);
  return true;
}

Value ImageDestination::propertiesToWrite() const {
  Value properties = properties_;
  const auto imageOrientation = static_cast<int>(image_->orientation());
  if (!properties.contains(kOrientation) && imageOrientation != 1)
    properties[kOrientation] = imageOrientation;
  // Properties copied from a photo describe the photo; the file holds this
  // image, whose size may differ (a canvas, a crop).
  if (Value* exif = properties.find(kExifBlock); exif && exif->isDictionary()) {
    (*exif)["PixelXDimension"] = image_->pixelWidth();
    (*exif)["PixelYDimension"] = image_->pixelHeight();
  }
  return properties;
}

std::optional<std::vector<uint8_t>> ImageDestination::finalize() const {
  if (!image_ || image_->isEmpty()) {
    logError("Unexpected error : no image to write");
    return std::nullopt;
  }
  const Value properties = propertiesToWrite();
  if (format_ == ImageFormat::Heic) {
    return HeifCodec::encode(*image_, quality_, MetadataCodec::itemsFor(properties));
  }
  auto encoded = RasterCodec::encode(*image_, format_, quality_);
  if (!encoded) return std::nullopt;
  return MetadataCodec::writeIntoFile(*encoded, properties);
}

bool ImageDestination::finalizeToFile(const std::filesystem::path& path) const {
  auto bytes = finalize();
  return bytes && AtomicFile::write(path, *bytes);
}

}  // namespace plat::imageio
