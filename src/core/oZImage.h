#pragma once

// The CPU pixel buffer: width × height straight RGBA8 pixels, rows from the
// top, with a table of row starts, two cached platform images of the pixels
// (opaque, and with alpha) kept in step by dirty flags, and a flag saying
// whether any pixel may be less than opaque. Stored as a ".pic" file:
// little-endian int32 1, height, width, the pixels, height int32 row starts
// (y × width) and one byte hasAlpha. Not thread-safe; one owner at a time.
//
// Writers that change pixelArray() directly call forceDirty() or
// forceAlphaDirty() afterwards; the blurs leave that to their callers too.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZColorFunctions.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class oZImage {
 public:
  // The empty image, 0 by 0.
  oZImage() = default;
  // Pixels not cleared (zero here). A negative or oversized request gives the
  // empty image and a log line.
  oZImage(int width, int height);
  // The decoded pixels as they are, without turning or scaling (size from the
  // stored pixel size); both dirty flags and hasAlpha set.
  static std::shared_ptr<oZImage> createWithImageDirect(const plat::graphics::Image& image);
  // The image drawn upright (as displayed) with premultiplied colour, scaled so
  // that its longer displayed side is at most 1024 points.
  static std::shared_ptr<oZImage> createWithImage(const plat::graphics::Image& image);
  // The image drawn upright, scaled by `factor`. Alpha starts at 0 everywhere
  // (hasAlpha set); small images are drawn slightly enlarged so that no
  // transparent seam remains at their edges.
  static std::shared_ptr<oZImage> createWithImageWithScale(const plat::graphics::Image& image, float factor);
  // The image drawn upright, shrunk so that its longer displayed side is at
  // most `limit`.
  static std::shared_ptr<oZImage> createWithImageWithMaxResolution(const plat::graphics::Image& image,
                                                                   float limit);

  oZImage(const oZImage&) = delete;
  oZImage& operator=(const oZImage&) = delete;
  oZImage(oZImage&&) = default;
  oZImage& operator=(oZImage&&) = default;

  // Becomes a copy of `other` (size, pixels, row table, hasAlpha); both dirty
  // flags set and cached images dropped. Copying itself changes nothing.
  void copyImage(const oZImage& other);

  uint8_t* pixelArray() { return pixels_.data(); }
  const uint8_t* pixelArray() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  const int32_t* yIndexes() const { return yIndexes_.data(); }
  bool hasAlpha() const { return hasAlpha_; }
  plat::Size size() const { return {static_cast<double>(width_), static_cast<double>(height_)}; }
  bool isEmpty() const { return pixels_.empty(); }

  // Coordinates are clamped into the image. On the empty image getPixelY
  // answers nullptr, getAlphaY 0, and the setters do nothing.
  uint8_t* getPixelY(int x, int y);
  const uint8_t* getPixelY(int x, int y) const;
  // Writes R, G, B only.
  void setPixelXY(const oZRGBAColor& color, int x, int y);
  void setPixelAndAlphaXY(const oZRGBAColor& color, int x, int y);
  uint8_t getAlphaY(int x, int y) const;
  // Sets hasAlpha for a value below 255, never clears it.
  void setAlphaXY(uint8_t value, int x, int y);

  // Every alpha byte; hasAlpha becomes (value != 255).
  void setAlpha(uint8_t value);
  void fillWithColor(const oZRGBAColor& color);
  // 255 minus the byte, channel 0..3 (others ignored).
  void invertChannel(int channel);
  void premultipliedToNonPremultiplied();
  void checkAlpha();
  // Alpha of `source`, resampled by nearest neighbour when the sizes differ.
  void copyAlpha(const oZImage& source);
  void forceDirty() { dirtyBit_ = true; }
  void forceAlphaDirty() {
    alphaDirty_ = true;
    hasAlpha_ = true;
  }
  bool isDirty() const { return dirtyBit_; }
  bool isAlphaDirty() const { return alphaDirty_; }
  void dispose();

  // The pixels as an opaque image (alpha read as 255), rebuilt only when stale.
  std::shared_ptr<const plat::graphics::Image> getUIImage();
  std::shared_ptr<const plat::graphics::Image> getUIImageWithScaleOrientation(
      double scale, plat::graphics::Orientation orientation);
  // The pixels with their alpha (straight), from a private copy.
  std::shared_ptr<const plat::graphics::Image> getAlphaBlendedUIImage();

  // The ".pic" form on an open stream. Reading checks the stored size against
  // the bytes present and the size limit first; on bad data it answers false
  // with a log line and the image is left as it was.
  bool serializeToFile(std::ostream& out);
  bool deserializeFromFile(std::istream& in);
  // The ".pic" form as a whole file at a full path, replaced atomically.
  bool serializeToPath(const std::filesystem::path& path);
  bool deserializeFromPath(const std::filesystem::path& path);
  // "<name>.pic" in the current session folder; a name holding "/" is a full
  // path, written as it is (no extension added). False when it cannot be written.
  bool serialize(const std::string& name);
  // Reads "<name>.pic" from the current session folder.
  bool deserialize(const std::string& name);
  // Deletes "<name>.pic" from the current session folder; whether it was deleted.
  static bool unlinkImageFromDisk(const std::string& name);

  // Blurs in place (see core::StackBlur). stackBlurImage: R, G, B; radius above
  // 254 divides exactly. The others use the table, radius above 254 as 254.
  // A radius below 1 changes nothing. The cached images are not marked stale.
  void stackBlurImage(int radius);
  void stackBlurImageAndAlpha(int radius);
  void stackBlurOnlyAlpha(int radius);
  void stackBlurOnlyAlphaHorizontal(int radius);
  void stackBlurOnlyAlphaVertical(int radius);

  // The image redrawn upright (scale 1), shrunk so that no side exceeds
  // `limit`, or enlarged so that its longer side reaches `minimum`.
  static std::optional<plat::graphics::Image> scaleAndRotateImageToMaxSize(const plat::graphics::Image& image,
                                                                           int limit);
  static std::optional<plat::graphics::Image> scaleAndRotateImageToMinSize(const plat::graphics::Image& image,
                                                                           int minimum);
  // Crops the stored (unturned) pixels of `image` by `crop`, given in fractions
  // of the image as displayed with `orientation`, and answers the crop with
  // scale 1 and that orientation. (0, 0, 1, 1) answers the pixels uncropped.
  static std::optional<plat::graphics::Image> getCroppedImageFromOrientationWithCropRect(
      const plat::graphics::Image& image, plat::graphics::Orientation orientation, const plat::Rect& crop);

  // Maps a crop rectangle in fractions of the displayed image (top-left
  // origin) into the pixel frame of the unturned image with a bottom-left
  // origin (extent as given); nearly square crops (sides within 2 pixels)
  // come out square.
  static plat::Rect getAbsoluteCropRectForForImageWithOrientation(const plat::Rect& crop,
                                                                  const plat::Size& extent,
                                                                  plat::graphics::Orientation orientation);

 private:
  void allocate(int width, int height);
  size_t pixelOffset(int x, int y) const;
  void markBothDirty() {
    dirtyBit_ = true;
    alphaDirty_ = true;
  }
  void dropCachedImages();
  void drawUpright(const plat::graphics::Image& image, float factor);

  std::vector<uint8_t> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::shared_ptr<const plat::graphics::Image> uiImage_;
  std::shared_ptr<const plat::graphics::Image> alphaBlendedImage_;
  bool dirtyBit_ = false;
  std::vector<int32_t> yIndexes_;
  bool alphaDirty_ = false;
  bool hasAlpha_ = false;
};
