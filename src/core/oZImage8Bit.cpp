/*
 * Fills, resamples, blurs and stores one-byte-per-pixel images, and exchanges them with single
 * channels of RGBA images. Functions here that may change the size build the new values first and
 * hand them to adopt, which sets sides, values and row table together; a reader that fails before
 * that step therefore leaves the old image whole. Access by coordinates goes through
 * getPixelIndexY, which clamps and uses the row table. Loading by name resolves to a path, then a
 * stream, where the format work is done. The compressed reader looks at the format number first
 * and may pass the stream on to the raw reader.
 */
#include "core/oZImage8Bit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>

#include "core/CpuImageFiles.h"
#include "core/StackBlur.h"
#include "core/oZColorFunctions.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZPackUnpackBits.h"
#include "platform/foundation/Log.h"

namespace files = core::imagefiles;

namespace {

// deserializeCompressedFromFile tells the forms apart by parity, so the raw number has to stay odd
// and the compressed one even.
constexpr int32_t kRawFormatNumber = 1;
constexpr int32_t kCompressedFormatNumber = 2;
// Fixed-point steps of the resampler: four decimal digits, weights against 9999.
constexpr int64_t kFixedOne = 10000;
// A fraction taken modulo 10000 runs from 0 to 9999, so dividing by 9999 lets the largest fraction
// select the next sample entirely. The two weights add up to exactly 9999, so a flat area of 200
// stays 200.
constexpr int64_t kWeightScale = 9999;
constexpr uint64_t kMaxValuesPerRunPacket = 128;

// Integer parts of a size, or nullopt when they are not an allowed image size.
std::optional<std::pair<int, int>> wholeSize(const plat::Size& size) {
  // Fractions are dropped towards zero: 3.9 becomes 3 and -0.5 becomes 0.
  const double width = std::trunc(size.width);
  const double height = std::trunc(size.height);
  // Written as a negated "all in range" test because comparisons with NaN are false, so NaN is
  // refused too. The bounds are tested before the casts, since converting a double that does not
  // fit the integer type is undefined.
  if (!(width >= 0 && height >= 0 && width <= files::kMaxImageSide && height <= files::kMaxImageSide) ||
      !files::isAllowedImageSize(static_cast<int64_t>(width), static_cast<int64_t>(height))) {
    return std::nullopt;
  }
  return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

void writeValues(std::ostream& out, const std::vector<uint8_t>& values) {
  out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size()));
}

bool readValues(std::istream& in, std::vector<uint8_t>& values) {
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size())));
}

// Saving, loading, deleting and renaming by name all build their path here, which keeps them
// agreed on folder and extension.
std::filesystem::path grayPath(const std::string& name) {
  return oZCommon::getLibraryPathForFileForSession(name + ".gray", true);
}

// Both factors are widened before the multiplication, so the product is not formed in int. A
// negative side would turn into a huge count; sizes from outside must be checked first. The
// resampler also uses it for the offset of a row, as width × y.
size_t valueCount(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

void oZImage8Bit::initWithSizeAndValue(const plat::Size& size, uint8_t value) {
  const auto whole = wholeSize(size);
  if (!whole) {
    plat::logError("Unexpected error : 8-bit image size {} x {} is not allowed", size.width, size.height);
    adopt(0, 0, {});
    return;
  }
  // A width or height of 0 passes the check and gives an image without values.
  adopt(whole->first, whole->second, std::vector<uint8_t>(valueCount(whole->first, whole->second), value));
}

// Expects exactly width × height values; the accessors index the buffer without a further check
// against its length. Replacing the buffer makes pointers obtained earlier from pixelBuffer or
// getBufferY unusable.
void oZImage8Bit::adopt(int width, int height, std::vector<uint8_t> values) {
  width_ = width;
  height_ = height;
  size_ = {static_cast<double>(width), static_cast<double>(height)};
  pixels_ = std::move(values);
  yIndex_.resize(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) yIndex_[static_cast<size_t>(y)] = y * width;
}

void oZImage8Bit::loadImage(const oZImage& image) {
  loadImageChannel(image, 4);
}

void oZImage8Bit::loadImageChannel(const oZImage& image, int channel) {
  const int width = image.width();
  const int height = image.height();
  std::vector<uint8_t> values(valueCount(width, height));
  const uint8_t* rgba = image.pixelArray();
  // A negative channel also selects luma, not only 4 and above.
  const bool oneChannel = channel >= 0 && channel <= 3;
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t* pixel = rgba + i * 4;
    if (oneChannel) {
      values[i] = pixel[channel];
    } else {
      const oZRGBAColor color{{pixel[0], pixel[1], pixel[2], pixel[3]}};
      values[i] = static_cast<uint8_t>(oZLumaOfRGB(color));
    }
  }
  adopt(width, height, std::move(values));
}

void oZImage8Bit::copy(const oZImage8Bit& other) {
  if (&other == this) return;
  // The values are passed by value, so `other` keeps its own buffer.
  adopt(other.width_, other.height_, other.pixels_);
}

// Steps through the source in units of 1/10000 pixel and blends the four neighbours, first along
// x, then along y. The result goes into a separate buffer, so `source` may be this image. A
// refused size or an empty source leaves the image unchanged, whereas initWithSizeAndValue empties
// it on a refused size.
void oZImage8Bit::interpolateFromToSize(const oZImage8Bit& source, const plat::Size& size) {
  const auto whole = wholeSize(size);
  if (!whole) {
    plat::logError("Unexpected error : 8-bit image size {} x {} is not allowed", size.width, size.height);
    return;
  }
  const auto [width, height] = *whole;
  // Has to come before the steps are computed, which divide by both sides.
  if (width == 0 || height == 0) {
    adopt(width, height, {});
    return;
  }
  // Equal sizes are copied exactly, without passing through the fixed-point arithmetic.
  if (source.width_ == width && source.height_ == height) {
    if (&source != this) adopt(width, height, source.pixels_);
    return;
  }
  if (source.isEmpty()) {
    plat::logError("Unexpected error : cannot resample an empty 8-bit image");
    return;
  }
  std::vector<uint8_t> values(valueCount(width, height));
  // Source pixels per target pixel, times 10000 and truncated. Going from 4 columns to 3 gives
  // 13333: target column 2 lies at 26666, which is source column 2 with fraction 6666, blended as
  // (3333 × p2 + 6666 × p3) / 9999.
  const auto stepY = static_cast<int64_t>(static_cast<float>(source.size_.height / height) * kFixedOne);
  const auto stepX = static_cast<int64_t>(static_cast<float>(source.size_.width / width) * kFixedOne);
  const int lastX = source.width_ - 1;
  const int lastY = source.height_ - 1;
  for (int y = 0; y < height; ++y) {
    const int64_t fixedY = y * stepY;
    // The limit holds the position inside the source should rounding in the float step carry it
    // too far. On the last row y1 equals y0, so the blend repeats that row instead of reading past
    // it. Enlarging rows 0 and 100 to four rows uses step 5000 and gives 0, 50, 100, 100.
    const auto y0 = static_cast<int>(std::min<int64_t>(fixedY / kFixedOne, lastY));
    const int64_t fy = fixedY % kFixedOne;
    const int y1 = y0 >= lastY ? y0 : y0 + 1;
    for (int x = 0; x < width; ++x) {
      const int64_t fixedX = x * stepX;
      const auto x0 = static_cast<int>(std::min<int64_t>(fixedX / kFixedOne, lastX));
      const int64_t fx = fixedX % kFixedOne;
      const int x1 = x0 >= lastX ? x0 : x0 + 1;
      const int64_t top =
          ((kWeightScale - fx) * source.getPixelY(x0, y0) + fx * source.getPixelY(x1, y0)) / kWeightScale;
      const int64_t bottom =
          ((kWeightScale - fx) * source.getPixelY(x0, y1) + fx * source.getPixelY(x1, y1)) / kWeightScale;
      // Each division truncates, so top and bottom are already whole values when they are blended
      // here.
      const int64_t value = ((kWeightScale - fy) * top + fy * bottom) / kWeightScale;
      values[valueCount(width, y) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
    }
  }
  adopt(width, height, std::move(values));
}

// Compares the sides rather than the number of values: 2 x 6 and 3 x 4 both hold 12, but their
// rows would not line up.
bool oZImage8Bit::sameSizeAs(const oZImage& image) const {
  return image.width() == width_ && image.height() == height_;
}

void oZImage8Bit::copyFromChannel(const oZImage& image, int channel) {
  if (!sameSizeAs(image) || channel < 0 || channel > 3) return;
  const uint8_t* rgba = image.pixelArray();
  // Writes into the existing buffer, so size, row table and pointers into the buffer stay valid.
  for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = rgba[i * 4 + static_cast<size_t>(channel)];
}

void oZImage8Bit::copyToChannel(oZImage& image, int channel) const {
  if (!sameSizeAs(image) || channel < 0 || channel > 3) return;
  uint8_t* rgba = image.pixelArray();
  bool allOpaque = true;
  for (size_t i = 0; i < pixels_.size(); ++i) {
    rgba[i * 4 + static_cast<size_t>(channel)] = pixels_[i];
    allOpaque = allOpaque && pixels_[i] == 255;
  }
  if (channel != 3) {
    image.forceDirty();
    return;
  }
  // The order matters: forceAlphaDirty sets hasAlpha, and setAlpha(255) afterwards clears it again
  // for a fully opaque channel. The other way round, the image would stay marked as having alpha.
  image.forceAlphaDirty();
  if (allOpaque) image.setAlpha(255);
}

int oZImage8Bit::getPixelIndexY(int x, int y) const {
  // Without values there may be no last row or column to clamp to. The 0 returned here is not a
  // usable index, so callers that touch the buffer test isEmpty themselves.
  if (isEmpty()) return 0;
  // In a 4 x 3 image, (9, 1) is clamped to column 3 and gives 4 + 3 = 7.
  return yIndex_[static_cast<size_t>(std::clamp(y, 0, height_ - 1))] + std::clamp(x, 0, width_ - 1);
}

uint8_t oZImage8Bit::getPixelY(int x, int y) const {
  return isEmpty() ? 0 : pixels_[static_cast<size_t>(getPixelIndexY(x, y))];
}

uint8_t oZImage8Bit::getPixelFromIndex(int64_t index) const {
  // The index is not clamped, and one that runs past the end of a row reads from the next row. The
  // sign is tested first because the cast would turn a negative index into a large positive one.
  if (index < 0 || static_cast<uint64_t>(index) >= pixels_.size()) return 0;
  return pixels_[static_cast<size_t>(index)];
}

uint8_t* oZImage8Bit::getBufferY(int x, int y) {
  return isEmpty() ? nullptr : pixels_.data() + getPixelIndexY(x, y);
}

void oZImage8Bit::setPixelXY(uint8_t value, int x, int y) {
  if (!isEmpty()) pixels_[static_cast<size_t>(getPixelIndexY(x, y))] = value;
}

void oZImage8Bit::cleanUp() {
  adopt(0, 0, {});
}

void oZImage8Bit::stackBlur(int radius) {
  const auto unsignedRadius = static_cast<unsigned>(radius);
  // The minimum is taken while still unsigned, so the result fits an int: -1 becomes the largest
  // unsigned value and then 254.
  const int r = static_cast<int>(std::min(unsignedRadius, unsigned{core::StackBlur::kMaxTableRadius}));
  core::StackBlur::blurWithTable(pixels_.data(), width_, height_, core::StackBlur::Channels::Single, r);
}

bool oZImage8Bit::serializeToFile(std::ostream& out) const {
  files::writeInt32(out, kRawFormatNumber);
  files::writeInt32(out, height_);
  files::writeInt32(out, width_);
  writeValues(out, pixels_);
  // A 4 x 3 image ends with the row starts 0, 4, 8 and takes 12 + 12 + 12 = 36 bytes in all.
  for (int32_t y = 0; y < height_; ++y) files::writeInt32(out, y * width_);
  // A failed write leaves the stream in a failed state, so this one test covers all the writes
  // above.
  return static_cast<bool>(out);
}

bool oZImage8Bit::deserializeFromFile(std::istream& in) {
  // Consumes the format number, because readRawBody expects the stream to stand at the height.
  if (!files::readInt32(in)) {
    plat::logError("Unexpected error : 8-bit image file ends inside its header");
    return false;
  }
  return readRawBody(in);
}

bool oZImage8Bit::readRawBody(std::istream& in) {
  const auto height = files::readInt32(in);
  const auto width = files::readInt32(in);
  if (!height || !width || !files::isAllowedImageSize(*width, *height)) {
    plat::logError("Unexpected error : 8-bit image file has no valid size");
    return false;
  }
  // Computed only after the size check, since a negative side would wrap. For 4 x 3 it is 12
  // values plus 12 bytes of row starts, 24 in all.
  const uint64_t needed = valueCount(*width, *height) + static_cast<uint64_t>(*height) * 4;
  const auto remaining = files::remainingBytes(in);
  if (!remaining || *remaining < needed) {
    plat::logError("Unexpected error : 8-bit image file of {} x {} is truncated", *width, *height);
    return false;
  }
  std::vector<uint8_t> values(valueCount(*width, *height));
  // The stored row starts carry nothing the width does not give.
  if (!readValues(in, values) || !in.ignore(static_cast<std::streamsize>(*height) * 4)) {
    plat::logError("Unexpected error : 8-bit image file could not be read");
    return false;
  }
  adopt(*width, *height, std::move(values));
  return true;
}

bool oZImage8Bit::serializeCompressedToFile(std::ostream& out) const {
  // The packer never writes more than twice its input (and checks its room).
  std::vector<uint8_t> packed(pixels_.size() * 2 + 2);
  const auto packedLength = oZPackUnpackBits::packBitsDstInlengthOutlength(pixels_.data(), packed.data(),
                                                                           pixels_.size(), packed.size());
  // Packing comes before the first write, so a packing failure puts nothing on the stream.
  if (!packedLength) return false;
  packed.resize(*packedLength);
  files::writeInt32(out, kCompressedFormatNumber);
  files::writeInt32(out, height_);
  files::writeInt32(out, width_);
  files::writeInt32(out, static_cast<int32_t>(packed.size()));
  writeValues(out, packed);
  return static_cast<bool>(out);
}

bool oZImage8Bit::deserializeCompressedFromFile(std::istream& in) {
  const auto format = files::readInt32(in);
  if (!format) {
    plat::logError("Unexpected error : 8-bit image file ends inside its header");
    return false;
  }
  // Compared with 0 rather than 1 because the remainder of a negative odd number is -1.
  return (*format % 2 != 0) ? readRawBody(in) : readCompressedBody(in);
}

bool oZImage8Bit::readCompressedBody(std::istream& in) {
  const auto height = files::readInt32(in);
  const auto width = files::readInt32(in);
  if (!height || !width || !files::isAllowedImageSize(*width, *height)) {
    plat::logError("Unexpected error : compressed 8-bit image file has no valid size");
    return false;
  }
  // A missing length counts as 0, which the capacity check below refuses for any image that has
  // values. An unknown remainder also counts as 0, so any positive length is then refused.
  const int32_t packedLength = files::readInt32(in).value_or(0);
  const auto remaining = files::remainingBytes(in).value_or(0);
  if (packedLength < 0 || static_cast<uint64_t>(packedLength) > remaining) {
    plat::logError("Unexpected error : compressed 8-bit image file is truncated ({} packed bytes)",
                   packedLength);
    return false;
  }
  // A two-byte run packet yields at most 128 values: more values than that
  // are not there, whatever the header says, so nothing is allocated for them.
  if (valueCount(*width, *height) > (static_cast<uint64_t>(packedLength) + 1) / 2 * kMaxValuesPerRunPacket) {
    plat::logError("Unexpected error : compressed 8-bit image of {} x {} holds only {} packed bytes", *width,
                   *height, packedLength);
    return false;
  }
  std::vector<uint8_t> packed(static_cast<size_t>(packedLength));
  if (!readValues(in, packed)) {
    plat::logError("Unexpected error : compressed 8-bit image file could not be read");
    return false;
  }
  std::vector<uint8_t> values(valueCount(*width, *height));
  const size_t filled = oZPackUnpackBits::unpackBitsDstInlengthOutlength(packed.data(), values.data(),
                                                                         packed.size(), values.size());
  // Packed data that ends early would leave the rest of the image at 0, so a partial result is
  // dropped before adopt.
  if (filled != values.size()) {
    plat::logError("Unexpected error : compressed 8-bit image of {} x {} holds only {} values", *width,
                   *height, filled);
    return false;
  }
  adopt(*width, *height, std::move(values));
  return true;
}

bool oZImage8Bit::serializeToPath(const std::filesystem::path& path) const {
  return files::writeFileAtomically(path, [this](std::ostream& out) { return serializeToFile(out); });
}

bool oZImage8Bit::serializeCompressedToPath(const std::filesystem::path& path) const {
  return files::writeFileAtomically(path,
                                    [this](std::ostream& out) { return serializeCompressedToFile(out); });
}

bool oZImage8Bit::deserializeFromPath(const std::filesystem::path& path) {
  // Binary mode matters: in text mode some platforms translate line-end bytes, which would alter
  // pixel values.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("Unexpected error : cannot open {}", path.string());
    return false;
  }
  return deserializeFromFile(in);
}

bool oZImage8Bit::deserializeCompressedFromPath(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("Unexpected error : cannot open {}", path.string());
    return false;
  }
  return deserializeCompressedFromFile(in);
}

bool oZImage8Bit::serialize(const std::string& name) const {
  return serializeToPath(grayPath(name));
}

bool oZImage8Bit::deserialize(const std::string& name) {
  return deserializeFromPath(grayPath(name));
}

bool oZImage8Bit::unlinkImageFromDisk(const std::string& name) {
  std::error_code error;
  // With the error_code overload a failure does not throw. A file that was not there and one that
  // could not be deleted both answer false.
  return std::filesystem::remove(grayPath(name), error);
}

bool oZImage8Bit::renameInDiskNewName(const std::string& name, const std::string& newName) {
  std::error_code error;
  // An existing file under the new name is replaced.
  std::filesystem::rename(grayPath(name), grayPath(newName), error);
  if (error)
    plat::logWarning("Unexpected error : cannot rename {}: {}", grayPath(name).string(), error.message());
  return !error;
}
