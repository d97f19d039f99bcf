/*
 * Holds an editable picture as packed four-byte RGBA rows in memory and moves it between platform
 * images, those bytes and ".pic" session files. Factories decode an image through drawUpright,
 * which sizes the buffer with allocate and draws into it with the orientation already applied; the
 * static scale and crop helpers work on platform images without such a buffer. Pixel edits set
 * dirtyBit_ for colour or alphaDirty_ for alpha, and the two image getters use these flags to
 * decide whether their cached image still holds. hasAlpha_ is a separate hint that some pixel may
 * not be opaque. A refused size leaves an empty image, not an error.
 */
#include "core/oZImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <numbers>
#include <ostream>

#include "core/CpuImageFiles.h"
#include "core/RowBands.h"
#include "core/StackBlur.h"
#include "core/oZCommon.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PixelMath.h"

namespace files = core::imagefiles;

namespace {

constexpr int32_t kPicFormatNumber = 1;

// The session file that holds the image called `name`.
std::filesystem::path picPath(const std::string& name) {
  // The true selects the session folder, so the same name refers to another file once the session
  // changes.
  return oZCommon::getLibraryPathForFileForSession(name + ".pic", true);
}

// Bytes a ".pic" body needs after its three header fields.
uint64_t picBodyBytes(int64_t width, int64_t height) {
  // Four bytes for each pixel, a four-byte row start for each row and one alpha flag: 2 x 3 gives
  // 24 + 12 + 1 = 37. The 64-bit parameters keep the products from overflowing 32 bits.
  return static_cast<uint64_t>(width * height * 4 + height * 4 + 1);
}

using plat::graphics::Orientation;

// Longer sides below this are drawn slightly enlarged on decoding.
constexpr int kOverScanBelow = 300;
constexpr double kUnitScaleTolerance = 1e-9;
constexpr float kDefaultMaxResolution = 1024;

// True for the quarter turns, where the upright picture is as wide as the stored one is high.
bool swapsAxes(Orientation orientation) {
  return orientation == Orientation::Left || orientation == Orientation::Right ||
         orientation == Orientation::LeftMirrored || orientation == Orientation::RightMirrored;
}

// Turns stored pixels drawn into (0, 0, width, height) of a y-up space upright.
void concatOrientation(plat::graphics::GraphicsContext& context, Orientation orientation, double width,
                       double height) {
  // The call made last acts on a point first. For Right, (x, y) is turned to (-y, x) and then
  // moved to (height - y, x), back into the positive quadrant. Width and height are always those
  // of the stored pixels. For Left and Right both callers put a further half turn in front, so
  // change these two cases only together with the callers.
  constexpr double pi = std::numbers::pi;
  switch (orientation) {
    case Orientation::Up:
      break;
    case Orientation::Down:
      context.translateBy(width, height);
      context.rotateBy(pi);
      break;
    case Orientation::Left:
      context.translateBy(0, width);
      context.rotateBy(3 * pi / 2);
      break;
    case Orientation::Right:
      context.translateBy(height, 0);
      context.rotateBy(pi / 2);
      break;
    case Orientation::UpMirrored:
      context.translateBy(width, 0);
      context.scaleBy(-1, 1);
      break;
    case Orientation::DownMirrored:
      context.translateBy(0, height);
      context.scaleBy(1, -1);
      break;
    case Orientation::LeftMirrored:
      context.translateBy(height, width);
      context.scaleBy(-1, 1);
      context.rotateBy(3 * pi / 2);
      break;
    case Orientation::RightMirrored:
      // No translation is needed: the turn gives (-y, x) and the mirror makes it (y, x), which is
      // already positive.
      context.scaleBy(-1, 1);
      context.rotateBy(pi / 2);
      break;
  }
}

// Draws the stored pixels of `image` into (0, 0, pixel width, pixel height)
// the way a y-up drawing API draws an image.
void drawStoredPixels(plat::graphics::GraphicsContext& context, const plat::graphics::Image& image) {
  // The orientation is reset to Up because the context's transform already carries the turn. The
  // rectangle is in stored pixels, the unit concatOrientation uses for its offsets.
  context.drawImage(image.withOrientation(Orientation::Up),
                    plat::Rect(0, 0, image.pixelWidth(), image.pixelHeight()),
                    plat::graphics::ImageRows::BottomUp);
}

// Shared by the two size helpers. With toMax it only shrinks until the longer side is at most
// `side`; without it, it only enlarges until the longer side is at least `side`.
std::optional<plat::graphics::Image> redrawUpright(const plat::graphics::Image& image, int side, bool toMax) {
  if (image.isEmpty() || side < 1) {
    plat::logError("Unexpected error : cannot redraw an image of {} x {} to side {}", image.pixelWidth(),
                   image.pixelHeight(), side);
    return std::nullopt;
  }
  const int width = image.pixelWidth();
  const int height = image.pixelHeight();
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  // Keeping the size does not skip the drawing: an image that already fits is still redrawn so
  // that its orientation is applied.
  const bool keep = toMax ? (width <= side && height <= side) : std::max(width, height) >= side;
  const auto m = static_cast<float>(side);
  double boundsWidth = width;
  double boundsHeight = height;
  if (!keep) {
    // The longer side becomes exactly `side` and the other follows the ratio: 4000 x 3000 to side
    // 1000 gives 1000 x 750. A square takes the second branch of both lines and gets `side` twice.
    boundsWidth = ratio > 1 ? m : std::round(ratio * m);
    boundsHeight = ratio > 1 ? std::round(m / ratio) : m;
  }
  // Taken before the swap below, while boundsWidth still belongs to the stored width. In the
  // example q is 0.25; after a swap it would be 750 / 4000.
  const double q = boundsWidth / width;
  const Orientation orientation = image.orientation();
  if (swapsAxes(orientation)) std::swap(boundsWidth, boundsHeight);
  auto context =
      plat::graphics::BitmapContext::create(static_cast<int>(boundsWidth), static_cast<int>(boundsHeight));
  if (!context) return std::nullopt;
  if (orientation == Orientation::Left || orientation == Orientation::Right) {
    // Maps x to q * (height - x) and leaves y unflipped. That is the vertical flip of the other
    // branch joined with the half turn that Left and Right need.
    context->scaleBy(-q, q);
    context->translateBy(-height, 0);
  } else {
    // The flip has to use the height of the upright picture, which is the stored width for the
    // mirrored quarter turns.
    const bool turned = orientation == Orientation::LeftMirrored || orientation == Orientation::RightMirrored;
    context->scaleBy(q, -q);
    context->translateBy(0, -(turned ? width : height));
  }
  concatOrientation(*context, orientation, width, height);
  drawStoredPixels(*context, image);
  return context->makeImage();
}

// The stored pixels of an upright image of `pixels`' size, premultiplied.
void copyPremultiplied(const plat::graphics::Image& image, std::vector<uint8_t>& pixels) {
  const auto source = image.pixels();
  const size_t rowBytes = size_t(image.pixelWidth()) * 4;
  // Each band copies and premultiplies only its own byte range of the target, so bands do not
  // depend on each other or on their order. Both buffers are read as rows of width * 4 bytes
  // without padding.
  rowbands::forEachRowBand(image.pixelHeight(), [&](int firstRow, int endRow) {
    const size_t begin = size_t(firstRow) * rowBytes;
    const size_t length = size_t(endRow - firstRow) * rowBytes;
    std::memcpy(pixels.data() + begin, source.data() + begin, length);
    plat::graphics::premultiplyInPlace({pixels.data() + begin, length});
  });
}

}  // namespace

// Does not fail on a size that is not allowed: the result is then an empty image.
oZImage::oZImage(int width, int height) {
  allocate(width, height);
}

std::shared_ptr<oZImage> oZImage::createWithImage(const plat::graphics::Image& image) {
  return createWithImageWithMaxResolution(image, kDefaultMaxResolution);
}

std::shared_ptr<oZImage> oZImage::createWithImageWithMaxResolution(const plat::graphics::Image& image,
                                                                   float limit) {
  const plat::Size shown = image.size();
  const double longer = std::max(shown.width, shown.height);
  // Only ever shrinks. A longer side of 4096 points with a limit of 1024 gives 0.25, and anything
  // within the limit keeps 1. The limit counts points, not stored pixels.
  return createWithImageWithScale(image, longer > limit ? static_cast<float>(limit / longer) : 1.0f);
}

// The pointer is never null; a failed decode shows as an empty image, so callers have to test for
// that.
std::shared_ptr<oZImage> oZImage::createWithImageWithScale(const plat::graphics::Image& image, float factor) {
  auto result = std::make_shared<oZImage>();
  result->drawUpright(image, factor);
  return result;
}

// Replaces the whole content. The target size follows the image's size in points times the factor:
// 4000 x 3000 pixels shown as 2000 x 1500 points at factor 0.5 become 1000 x 750.
void oZImage::drawUpright(const plat::graphics::Image& image, float factor) {
  const plat::Size shown = image.size();
  const double longer = std::max(shown.width, shown.height) * factor;
  // Written as a negated comparison so that NaN is refused too. The empty test also protects the
  // divisions by the stored size below.
  if (image.isEmpty() || !std::isfinite(longer) || !(longer >= 1)) {
    plat::logError("Unexpected error : cannot decode an image of {} x {} points at scale {}", shown.width,
                   shown.height, factor);
    allocate(0, 0);
    return;
  }
  const double storedWidth = image.pixelWidth();
  const double storedHeight = image.pixelHeight();
  const double ratio = storedWidth / storedHeight;
  // Both targets are still along the stored axes; the exchange for quarter turns happens only when
  // the buffer is allocated.
  const double targetWidth = ratio > 1 ? longer : longer * ratio;
  const double targetHeight = ratio > 1 ? longer / ratio : longer;
  const Orientation orientation = image.orientation();
  const bool swap = swapsAxes(orientation);
  allocate(static_cast<int>(std::round(swap ? targetHeight : targetWidth)),
           static_cast<int>(std::round(swap ? targetWidth : targetHeight)));
  const int longerSide = std::max(width_, height_);
  // A longer side of 100 is drawn as if it were 103, a factor of 1.03, and what passes the far
  // edges is cut off. From 300 upwards the factor is 1.
  const double overScan = longerSide < kOverScanBelow ? (longerSide + 3.0) / longerSide : 1.0;
  // Scale from stored to buffer pixels. It can come out as 1 although the sizes differ: 103 stored
  // pixels drawn to 100 with the overscan of 1.03 do so. That is why the shortcut below compares
  // the sizes as well.
  const double s = targetWidth / storedWidth * overScan;
  // Drawn at its own size and upright, the picture lands pixel for pixel:
  // the drawing would only premultiply it. (A scale within the tolerance is
  // 1 in the drawing's fixed-point matrix.)
  if (std::abs(s - 1.0) < kUnitScaleTolerance && orientation == Orientation::Up &&
      width_ == image.pixelWidth() && height_ == image.pixelHeight()) {
    copyPremultiplied(image, pixels_);
    // Set without looking at the pixels; checkAlpha gives the exact answer when one is needed.
    hasAlpha_ = true;
    markBothDirty();
    return;
  }
  // The buffer is already zero after allocate. What this adds is the state: hasAlpha_ becomes true
  // and the alpha counts as changed.
  setAlpha(0);
  markBothDirty();
  // The context draws straight into pixels_, so the vector must not be resized while the context
  // exists, and nothing has to be copied back.
  auto context = plat::graphics::BitmapContext::createWithData(
      pixels_, width_, height_, width_ * 4,
      {plat::graphics::BitmapKind::PremultipliedLast, plat::graphics::Origin::BottomLeft, 1});
  // The picture then keeps its size but stays fully transparent.
  if (!context) return;
  if (orientation == Orientation::Left || orientation == Orientation::Right) {
    // The half turn for Left and Right: a point goes to s * (storedHeight - x), s * (storedWidth -
    // y). This buffer has its origin at the bottom left, so no flip is needed, unlike in
    // redrawUpright.
    context->scaleBy(-s, -s);
    context->translateBy(-storedHeight, -storedWidth);
  } else {
    context->scaleBy(s, s);
  }
  concatOrientation(*context, orientation, storedWidth, storedHeight);
  drawStoredPixels(*context, image);
}

std::optional<plat::graphics::Image> oZImage::scaleAndRotateImageToMaxSize(const plat::graphics::Image& image,
                                                                           int limit) {
  return redrawUpright(image, limit, true);
}

std::optional<plat::graphics::Image> oZImage::scaleAndRotateImageToMinSize(const plat::graphics::Image& image,
                                                                           int minimum) {
  return redrawUpright(image, minimum, false);
}

std::optional<plat::graphics::Image> oZImage::getCroppedImageFromOrientationWithCropRect(
    const plat::graphics::Image& image, Orientation orientation, const plat::Rect& crop) {
  // The full crop returns early with the pixels as they are. Here and at the end the orientation
  // is only attached as a tag; the pixels are not turned.
  if (crop == plat::Rect(0, 0, 1, 1)) return image.withScale(1).withOrientation(orientation);
  const plat::Size extent{static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight())};
  plat::Rect rect = getAbsoluteCropRectForForImageWithOrientation(crop, extent, orientation);
  // A side that rounds to zero pixels makes the crop fall back to reading the fractions as if the
  // image were upright.
  if (rect.width() == 0 || rect.height() == 0) {
    rect = getAbsoluteCropRectForForImageWithOrientation(crop, extent, Orientation::Up);
  }
  // The rectangle has its origin at the bottom left; rows are counted from the top.
  const double left = std::max(rect.minX(), 0.0);
  const double right = std::min(rect.maxX(), extent.width);
  // With 100 rows, a rectangle from y 60 to 90 covers rows 10 to 40 counted from the top. The
  // limits matter because rounding can push the rectangle past the image.
  const double top = std::max(extent.height - rect.maxY(), 0.0);
  const double bottom = std::min(extent.height - rect.minY(), extent.height);
  if (!(right > left && bottom > top)) {
    plat::logError("Unexpected error : crop rectangle lies outside the image");
    return std::nullopt;
  }
  const auto x0 = static_cast<size_t>(left);
  const auto y0 = static_cast<size_t>(top);
  const auto cropWidth = static_cast<int>(right - left);
  const auto cropHeight = static_cast<int>(bottom - top);
  // The source uses its own row length while the result is packed, so the two offsets in the loop
  // advance at different rates.
  const size_t sourceRowBytes = static_cast<size_t>(image.bytesPerRow());
  const size_t cropRowBytes = static_cast<size_t>(cropWidth) * 4;
  std::vector<uint8_t> pixels(cropRowBytes * static_cast<size_t>(cropHeight));
  const auto source = image.pixels();
  for (size_t y = 0; y < static_cast<size_t>(cropHeight); ++y) {
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>((y0 + y) * sourceRowBytes + x0 * 4),
                cropRowBytes, pixels.begin() + static_cast<std::ptrdiff_t>(y * cropRowBytes));
  }
  return plat::graphics::Image::fromRGBA(cropWidth, cropHeight, pixels, 0, 1, orientation);
}

// Takes the stored bytes as they are: no turn, no scaling and no premultiplying, unlike the other
// factories.
std::shared_ptr<oZImage> oZImage::createWithImageDirect(const plat::graphics::Image& image) {
  auto result = std::make_shared<oZImage>(image.pixelWidth(), image.pixelHeight());
  const auto source = image.pixels();
  // When allocate refused the size the target is empty, and the smaller of the two lengths turns
  // the copy into nothing.
  std::copy_n(source.begin(), std::min(source.size(), result->pixels_.size()), result->pixels_.begin());
  result->markBothDirty();
  result->hasAlpha_ = true;
  return result;
}

// Discards the content and leaves every pixel transparent black. It does not touch hasAlpha_, the
// dirty flags or the cached images; those are up to the caller.
void oZImage::allocate(int width, int height) {
  if (!files::isAllowedImageSize(width, height)) {
    plat::logError("Unexpected error : CPU image size {} x {} is not allowed", width, height);
    width = 0;
    height = 0;
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  yIndexes_.resize(static_cast<size_t>(height));
  // Row starts count pixels, not bytes: with width 5, row 3 starts at 15, and pixelOffset(2, 3)
  // gives (15 + 2) * 4 = 68.
  for (int32_t y = 0; y < height; ++y) yIndexes_[static_cast<size_t>(y)] = y * width;
}

void oZImage::copyImage(const oZImage& other) {
  // A self copy returns before the cached images are dropped.
  if (&other == this) return;
  if (other.width_ != width_ || other.height_ != height_) allocate(other.width_, other.height_);
  pixels_ = other.pixels_;
  hasAlpha_ = other.hasAlpha_;
  dropCachedImages();
  markBothDirty();
}

// Coordinates outside the picture move to the nearest edge pixel. The image must not be empty,
// since std::clamp is undefined when the upper bound is -1; callers test that first.
size_t oZImage::pixelOffset(int x, int y) const {
  const int cx = std::clamp(x, 0, width_ - 1);
  const int cy = std::clamp(y, 0, height_ - 1);
  return (static_cast<size_t>(yIndexes_[static_cast<size_t>(cy)]) + static_cast<size_t>(cx)) * 4;
}

// Points into pixels_, so it is valid only until the buffer is replaced. Writing through it sets
// no dirty flag.
uint8_t* oZImage::getPixelY(int x, int y) {
  return isEmpty() ? nullptr : pixels_.data() + pixelOffset(x, y);
}

const uint8_t* oZImage::getPixelY(int x, int y) const {
  return isEmpty() ? nullptr : pixels_.data() + pixelOffset(x, y);
}

void oZImage::setPixelXY(const oZRGBAColor& color, int x, int y) {
  if (isEmpty()) return;
  // Three bytes only: the pixel keeps its alpha.
  std::copy_n(color.color.begin(), 3, pixels_.begin() + static_cast<std::ptrdiff_t>(pixelOffset(x, y)));
  markBothDirty();
}

void oZImage::setPixelAndAlphaXY(const oZRGBAColor& color, int x, int y) {
  if (isEmpty()) return;
  std::copy_n(color.color.begin(), 4, pixels_.begin() + static_cast<std::ptrdiff_t>(pixelOffset(x, y)));
  markBothDirty();
}

uint8_t oZImage::getAlphaY(int x, int y) const {
  return isEmpty() ? 0 : pixels_[pixelOffset(x, y) + 3];
}

void oZImage::setAlphaXY(uint8_t value, int x, int y) {
  if (isEmpty()) return;
  pixels_[pixelOffset(x, y) + 3] = value;
  // Colour is not marked, because getUIImage forces alpha to opaque and its cached image stays
  // right.
  alphaDirty_ = true;
  // The flag is only ever raised here. Making the last translucent pixel opaque leaves it set
  // until checkAlpha or setAlpha decides anew.
  if (value != 255) hasAlpha_ = true;
}

void oZImage::setAlpha(uint8_t value) {
  for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = value;
  hasAlpha_ = value != 255;
  alphaDirty_ = true;
}

void oZImage::fillWithColor(const oZRGBAColor& color) {
  for (size_t i = 0; i < pixels_.size(); i += 4)
    std::copy_n(color.color.begin(), 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
  dirtyBit_ = true;
}

void oZImage::invertChannel(int channel) {
  if (channel < 0 || channel > 3) return;
  for (size_t i = static_cast<size_t>(channel); i < pixels_.size(); i += 4) {
    pixels_[i] = static_cast<uint8_t>(255 - pixels_[i]);
  }
  if (channel == 3) {
    alphaDirty_ = true;
  } else {
    dirtyBit_ = true;
  }
}

void oZImage::premultipliedToNonPremultiplied() {
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    const uint8_t alpha = pixels_[i + 3];
    // Alpha 0 would divide by zero and 255 would change nothing. Between them the colour is
    // divided by its coverage and cut down: 64 at alpha 128 gives 127.5, stored as 127.
    if (alpha == 0 || alpha == 255) continue;
    const float coverage = alpha / 255.0f;
    for (size_t c = 0; c < 3; ++c) {
      // Clamped: a colour above its alpha (input that was not premultiplied)
      // must not wrap around.
      const float value = std::min(pixels_[i + c] / coverage, 255.0f);
      pixels_[i + c] = static_cast<uint8_t>(value);
    }
  }
}

// Scans until the first pixel that is not opaque, so a fully opaque picture costs a full pass. An
// empty image counts as having no alpha.
void oZImage::checkAlpha() {
  hasAlpha_ = false;
  for (size_t i = 3; i < pixels_.size(); i += 4) {
    if (pixels_[i] != 255) {
      hasAlpha_ = true;
      return;
    }
  }
}

void oZImage::copyAlpha(const oZImage& source) {
  // Keeps the present alpha rather than taking 0 everywhere, which is what getAlphaY reports for
  // an empty image.
  if (source.isEmpty() && !isEmpty()) {
    plat::logWarning("Unexpected error : copyAlpha from an empty image");
    return;
  }
  if (source.width_ == width_ && source.height_ == height_) {
    for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = source.pixels_[i];
  } else {
    const float xRatio = static_cast<float>(source.width_) / static_cast<float>(width_);
    const float yRatio = static_cast<float>(source.height_) / static_cast<float>(height_);
    for (int y = 0; y < height_; ++y) {
      // Nearest sample, rounded down: from 50 rows to 100 the ratio is 0.5, so row 99 reads source
      // row 49.
      const auto sy = static_cast<int>(static_cast<float>(y) * yRatio);
      for (int x = 0; x < width_; ++x) {
        const auto sx = static_cast<int>(static_cast<float>(x) * xRatio);
        pixels_[pixelOffset(x, y) + 3] = source.getAlphaY(sx, sy);
      }
    }
  }
  // Taken over from the source's flag, not worked out from the copied values.
  hasAlpha_ = source.hasAlpha_;
  alphaDirty_ = true;
}

// Releases only this object's share; an image that a caller still holds stays alive.
void oZImage::dropCachedImages() {
  uiImage_.reset();
  alphaBlendedImage_.reset();
}

void oZImage::dispose() {
  dropCachedImages();
  pixels_ = {};
  yIndexes_ = {};
  width_ = 0;
  height_ = 0;
}

std::shared_ptr<const plat::graphics::Image> oZImage::getUIImage() {
  return getUIImageWithScaleOrientation(1, plat::graphics::Orientation::Up);
}

std::shared_ptr<const plat::graphics::Image> oZImage::getUIImageWithScaleOrientation(
    double scale, plat::graphics::Orientation orientation) {
  if (uiImage_ && !dirtyBit_) return uiImage_;
  auto image = plat::graphics::Image::fromRGBA(width_, height_, pixels_, 0, scale, orientation);
  // If no image can be made, the cached one and dirtyBit_ stay as they were, so the next call
  // tries again.
  if (!image) return nullptr;
  auto opaque = image->mutablePixels();
  // The result shows colour without transparency, which is why a change of alpha alone does not
  // make it stale.
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  uiImage_ = std::make_shared<const plat::graphics::Image>(std::move(*image));
  dirtyBit_ = false;
  return uiImage_;
}

std::shared_ptr<const plat::graphics::Image> oZImage::getAlphaBlendedUIImage() {
  // This image shows both colour and alpha, so either flag forces a new one.
  if (alphaBlendedImage_ && !dirtyBit_ && !alphaDirty_) return alphaBlendedImage_;
  auto image = plat::graphics::Image::fromRGBA(width_, height_, pixels_);
  if (!image) return nullptr;
  alphaBlendedImage_ = std::make_shared<const plat::graphics::Image>(std::move(*image));
  // dirtyBit_ stays set on purpose of correctness for getUIImage: clearing it here would let that
  // method return an image with old colours.
  alphaDirty_ = false;
  return alphaBlendedImage_;
}

bool oZImage::serializeToFile(std::ostream& out) {
  files::writeInt32(out, kPicFormatNumber);
  // Height comes before width, and deserializeFromFile reads them in that order.
  files::writeInt32(out, height_);
  files::writeInt32(out, width_);
  out.write(reinterpret_cast<const char*>(pixels_.data()), static_cast<std::streamsize>(pixels_.size()));
  for (int32_t y = 0; y < height_; ++y) files::writeInt32(out, y * width_);
  out.put(hasAlpha_ ? 1 : 0);
  markBothDirty();
  // A stream keeps its failure state, so this single test covers every write above.
  return static_cast<bool>(out);
}

// Everything is read into locals first, so a failure at any step leaves the present picture
// untouched.
bool oZImage::deserializeFromFile(std::istream& in) {
  const auto format = files::readInt32(in);
  const auto height = files::readInt32(in);
  const auto width = files::readInt32(in);
  if (!format || !height || !width) {
    plat::logError("Unexpected error : CPU image file ends inside its header");
    return false;
  }
  if (!files::isAllowedImageSize(*width, *height)) {
    plat::logError("Unexpected error : CPU image file claims size {} x {}", *width, *height);
    return false;
  }
  const auto remaining = files::remainingBytes(in);
  // Checked before the pixel buffer is created, so a short file with a large claimed size costs no
  // memory. Extra bytes after the body are accepted.
  if (!remaining || *remaining < picBodyBytes(*width, *height)) {
    plat::logError("Unexpected error : CPU image file of {} x {} is truncated", *width, *height);
    return false;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  // The stored row starts carry nothing the width does not give.
  in.ignore(static_cast<std::streamsize>(*height) * 4);
  const int flag = in.get();
  if (!in || flag == std::char_traits<char>::eof()) {
    plat::logError("Unexpected error : CPU image file could not be read");
    return false;
  }
  // Rebuilds the row starts for the new width; its zeroed pixels are then replaced by the ones
  // read.
  allocate(*width, *height);
  pixels_ = std::move(pixels);
  hasAlpha_ = flag != 0;
  dropCachedImages();
  markBothDirty();
  return true;
}

bool oZImage::serializeToPath(const std::filesystem::path& path) {
  return files::writeFileAtomically(path, [this](std::ostream& out) { return serializeToFile(out); });
}

bool oZImage::deserializeFromPath(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    plat::logWarning("Unexpected error : cannot open {}", path.string());
    return false;
  }
  return deserializeFromFile(in);
}

bool oZImage::serialize(const std::string& name) {
  // A name with a slash is taken as a complete path: no session folder and no ".pic" is added.
  if (name.find('/') != std::string::npos) return serializeToPath(name);
  return serializeToPath(picPath(name));
}

bool oZImage::deserialize(const std::string& name) {
  return deserializeFromPath(picPath(name));
}

bool oZImage::unlinkImageFromDisk(const std::string& name) {
  std::error_code error;
  // The error code overload reports failure without throwing. False covers both a file that was
  // not there and one that could not be removed.
  return std::filesystem::remove(picPath(name), error);
}

void oZImage::stackBlurImage(int radius) {
  using core::StackBlur;
  // Radii beyond the table's range go to the variant that divides. Alpha is left as it is in both.
  if (radius > StackBlur::kMaxTableRadius) {
    StackBlur::blurWithDivision(pixels_.data(), width_, height_, StackBlur::Channels::RGBOfRGBA, radius);
  } else {
    StackBlur::blurWithTable(pixels_.data(), width_, height_, StackBlur::Channels::RGBOfRGBA, radius);
  }
}

void oZImage::stackBlurImageAndAlpha(int radius) {
  using core::StackBlur;
  StackBlur::blurWithTable(pixels_.data(), width_, height_, StackBlur::Channels::RGBAOfRGBA, radius);
}

void oZImage::stackBlurOnlyAlpha(int radius) {
  using core::StackBlur;
  StackBlur::blurWithTable(pixels_.data(), width_, height_, StackBlur::Channels::AlphaOfRGBA, radius);
}

void oZImage::stackBlurOnlyAlphaHorizontal(int radius) {
  using core::StackBlur;
  StackBlur::blurWithTable(pixels_.data(), width_, height_, StackBlur::Channels::AlphaOfRGBA, radius,
                           StackBlur::Passes::HorizontalOnly);
}

void oZImage::stackBlurOnlyAlphaVertical(int radius) {
  using core::StackBlur;
  StackBlur::blurWithTable(pixels_.data(), width_, height_, StackBlur::Channels::AlphaOfRGBA, radius,
                           StackBlur::Passes::VerticalOnly);
}

// Takes fractions of the upright picture, measured from its top left, and returns pixels of the
// stored one, measured from its bottom left. For Right, x and y trade places: (0.1, 0.2, 0.5,
// 0.25) on 400 x 300 stored pixels gives x 80, y 30, width 100, height 150.
plat::Rect oZImage::getAbsoluteCropRectForForImageWithOrientation(const plat::Rect& crop,
                                                                  const plat::Size& extent,
                                                                  plat::graphics::Orientation orientation) {
  using plat::graphics::Orientation;
  const double x = crop.x();
  const double y = crop.y();
  const double w = crop.width();
  const double h = crop.height();
  double u = x, v = 1 - y - h, a = w, b = h;
  switch (orientation) {
    case Orientation::Up:
    case Orientation::UpMirrored:
      break;
    case Orientation::Down:
    case Orientation::DownMirrored:
      u = 1 - x - w, v = y, a = w, b = h;
      break;
    case Orientation::Left:
    case Orientation::LeftMirrored:
      u = 1 - y - h, v = 1 - x - w, a = h, b = w;
      break;
    case Orientation::Right:
    case Orientation::RightMirrored:
      u = y, v = x, a = h, b = w;
      break;
  }
  const auto roundedProduct = [](double fraction, double length) {
    return std::round(static_cast<float>(fraction) * static_cast<float>(length));
  };
  float pixelWidth = roundedProduct(a, extent.width);
  float pixelHeight = roundedProduct(b, extent.height);
  // Sides that differ by at most two pixels become equal, so a square selection stays square after
  // rounding: 102 x 100 becomes 100 x 100.
  if (std::fabs(pixelWidth - pixelHeight) <= 2) pixelWidth = pixelHeight = std::min(pixelWidth, pixelHeight);
  // Origin and size are rounded separately, so the far edge can pass the image: half of 101 from
  // the middle gives 51 + 51 = 102. The cropping method limits it.
  return {roundedProduct(u, extent.width), roundedProduct(v, extent.height), pixelWidth, pixelHeight};
}
