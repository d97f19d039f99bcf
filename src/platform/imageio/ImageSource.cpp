/*
 * Opens image bytes and turns them into pictures on request. Creation sniffs the format, reads
 * header and metadata, checks the pixel limit and fills the properties; a failure on that path
 * yields no source. Decoding happens later, in layers: decodeStoredPixels decodes and converts
 * colours, createImage attaches the orientation, and createUprightImage turns and shrinks. The
 * decoding methods work from the same shared bytes and the orientation settled at creation.
 */
#include "platform/imageio/ImageSource.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ColorProfileReader.h"
#include "platform/imageio/HeifCodec.h"
#include "platform/imageio/ImageHeader.h"
#include "platform/imageio/ImageResizer.h"
#include "platform/imageio/MetadataCodec.h"
#include "platform/imageio/MetadataTags.h"
#include "platform/imageio/PngChunkWalk.h"
#include "platform/imageio/RasterCodec.h"

#include <algorithm>
#include <utility>

namespace plat::imageio {

namespace {

constexpr double kDefaultDpi = 72.0;
constexpr int64_t kResolutionUnitCentimetre = 3;

// Uses 72 when the resolution is missing or not positive, and takes a missing unit as 2, inches.
// 118.11 dots per centimetre become 118.11 * 2.54, about 300 dpi.
double dpiFrom(const Value& tiff, std::string_view resolutionKey) {
  const double resolution = tiff[resolutionKey].asDouble(0.0);
  if (resolution <= 0.0) return kDefaultDpi;
  return tiff["ResolutionUnit"].asInt(2) == kResolutionUnitCentimetre ? resolution * 2.54 : resolution;
}

}  // namespace

std::optional<ImageSource> ImageSource::createWithData(std::vector<uint8_t> data) {
  const auto format = sniffFormat(data);
  if (!format) {
    logWarning("Image data of {} bytes is in no readable format", data.size());
    return std::nullopt;
  }
  ImageSource source;
  source.format_ = *format;
  // Copies of a source share these bytes, which is possible because they are const from here on.
  source.data_ = std::make_shared<const std::vector<uint8_t>>(std::move(data));
  if (!source.readHeaderAndMetadata()) return std::nullopt;
  return source;
}

std::optional<ImageSource> ImageSource::createWithFile(const std::filesystem::path& path) {
  auto bytes = FileUtils::readFile(path);
  if (!bytes) {
    logWarning("Image file cannot be read: {}", path.string());
    return std::nullopt;
  }
  return createWithData(std::move(*bytes));
}

bool ImageSource::readHeaderAndMetadata() {
  std::optional<ImageHeader> header;
  Value blocks;
  bool orientationApplied = false;
  if (format_ == ImageFormat::Heic) {
    // When inspect gives nothing, the header stays empty and the check below refuses the file.
    if (auto facts = HeifCodec::inspect(*data_)) {
      header = facts->header;
      blocks = MetadataCodec::blocksFromItems(facts->metadata);
      orientationApplied = facts->containerTurnsQuarter;
    }
  } else {
    // The chunk check runs before the header reader and exiv2 are given the PNG.
    if (format_ == ImageFormat::Png && !PngChunkWalk::isSound(*data_)) return false;
    header = ImageHeader::read(*data_, format_);
    // A file whose metadata exiv2 cannot parse is still a picture.
    if (auto facts = MetadataCodec::readFile(*data_)) blocks = std::move(facts->blocks);
  }
  if (!header) {
    logWarning("Image header is missing or damaged ({})", type());
    return false;
  }
  // Decoding allocates by the picture's size, so the limit is enforced here, before a source
  // exists that could be asked for pixels.
  if (!ImageHeader::isWithinPixelLimit(header->width, header->height)) {
    logWarning("Image of {}x{} pixels is too large to open", header->width, header->height);
    return false;
  }
  pixelWidth_ = header->width;
  pixelHeight_ = header->height;
  fillProperties(blocks, header->bitDepth, header->isGray, header->hasAlpha);
  // Never turn a picture twice: the container's turn wins over the EXIF tag.
  if (orientationApplied) {
    // This has to follow fillProperties, which sets both from the stored tag. The "{TIFF}" block
    // itself keeps the value the file had.
    orientation_ = 1;
    properties_[kOrientation] = 1;
  }
  return true;
}

void ImageSource::fillProperties(const Value& blocks, int bitDepth, bool isGray, bool hasAlpha) {
  const Value& tiff = blocks[kTiffBlock];
  const auto storedOrientation = static_cast<int>(tiff["Orientation"].asInt(1));
  // Values outside 1..8 count as upright, so a stored 0 or 9 becomes 1.
  orientation_ = storedOrientation >= 1 && storedOrientation <= 8 ? storedOrientation : 1;
  properties_ = Value::dictionary({
      {std::string(kPixelWidth), pixelWidth_},
      {std::string(kPixelHeight), pixelHeight_},
      {std::string(kOrientation), orientation_},
      {std::string(kDPIWidth), dpiFrom(tiff, "XResolution")},
      {std::string(kDPIHeight), dpiFrom(tiff, "YResolution")},
      {std::string(kColorModel), isGray ? kColorModelGray : kColorModelRGB},
      {std::string(kDepth), bitDepth},
      {std::string(kHasAlpha), hasAlpha},
  });
  // Without readable metadata there may be no dictionary here, and the top-level keys stand alone.
  if (const Value::Dictionary* found = blocks.getDictionary()) {
    for (const auto& [name, block] : *found) properties_[name] = block;
  }
}

// The result is in the working space but does not yet carry the source's orientation; createImage
// adds that.
std::optional<graphics::Image> ImageSource::decodeStoredPixels() const {
  auto image =
      format_ == ImageFormat::Heic ? HeifCodec::decode(*data_) : RasterCodec::decode(*data_, format_);
  if (!image) {
    logWarning("Image pixels cannot be decoded ({})", type());
    return image;
  }
  // The profile is looked up in the file's bytes again, and the pixels are converted in place.
  ColorProfileReader::convertIntoWorkingSpace(*data_, format_, *image);
  return image;
}

std::optional<graphics::Image> ImageSource::createImage() const {
  auto image = decodeStoredPixels();
  if (!image) return std::nullopt;
  // EXIF numbers become the graphics type here; the pixels themselves are not moved.
  return std::move(*image).withOrientation(graphics::orientationFromExif(orientation_));
}

std::optional<graphics::Image> ImageSource::createUprightImage(int maxPixelSize) const {
  auto image = createImage();
  if (!image) return std::nullopt;
  // An upright picture is taken as it is, not copied.
  graphics::Image upright =
      image->orientation() == graphics::Orientation::Up ? std::move(*image) : image->uprightImage();
  // Measured after turning, though the longer side is the same either way. With a limit of 1000,
  // 4000x3000 becomes 1000x750; a picture already within the limit is not enlarged.
  const int longer = std::max(upright.pixelWidth(), upright.pixelHeight());
  if (maxPixelSize > 0 && longer > maxPixelSize) {
    upright = ImageResizer::resizedToFit(upright, maxPixelSize, maxPixelSize);
  }
  return upright;
}

}  // namespace plat::imageio
