#pragma once

// The single-channel companion of oZImage: one byte per pixel, rows from the
// top, with a table of row starts; used for masks, alpha, luminance and brush
// maps. Two file forms, both little-endian:
//   raw (1):        int32 1, height, width, the values, height int32 row starts
//   compressed (2): int32 2, height, width, N, N bytes packed by oZPackUnpackBits
// The compressed reader also takes the raw form (odd first field). Not
// thread-safe; one owner at a time.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class oZImage;

class oZImage8Bit {
 public:
  // No buffers, size 0 by 0.
  oZImage8Bit() = default;
  explicit oZImage8Bit(const plat::Size& size) { initWithSizeAndValue(size, 0); }
  oZImage8Bit(const plat::Size& size, uint8_t value) { initWithSizeAndValue(size, value); }

  oZImage8Bit(const oZImage8Bit&) = delete;
  oZImage8Bit& operator=(const oZImage8Bit&) = delete;
  oZImage8Bit(oZImage8Bit&&) = default;
  oZImage8Bit& operator=(oZImage8Bit&&) = default;

  // Reallocates for `size` (integer parts) and fills every value. A negative
  // or oversized request gives the empty image and a log line.
  void initWithSizeAndValue(const plat::Size& size, uint8_t value);

  const plat::Size& size() const { return size_; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* pixelBuffer() { return pixels_.data(); }
  const uint8_t* pixelBuffer() const { return pixels_.data(); }
  const int32_t* yIndex() const { return yIndex_.data(); }
  bool isEmpty() const { return pixels_.empty(); }

  // The luma of each pixel (channel 4).
  void loadImage(const oZImage& image);
  // Channel 0..3 of each pixel, or the luma for 4 and above.
  void loadImageChannel(const oZImage& image, int channel);
  // Becomes a copy of `other`; copying itself changes nothing.
  void copy(const oZImage8Bit& other);
  // Bilinear resampling of `source` to `size` in four-digit fixed point.
  void interpolateFromToSize(const oZImage8Bit& source, const plat::Size& size);

  // Exchange with one channel (0..3) of an RGBA image of the same size; any
  // other size or channel does nothing.
  void copyFromChannel(const oZImage& image, int channel);
  // Marks the image's caches stale; an all-255 alpha makes it opaque again.
  void copyToChannel(oZImage& image, int channel) const;

  // Coordinates are clamped into the image. On the empty image the getters
  // answer 0 (nullptr for getBufferY) and setPixelXY does nothing.
  uint8_t getPixelY(int x, int y) const;
  int getPixelIndexY(int x, int y) const;
  // An index outside the buffer answers 0.
  uint8_t getPixelFromIndex(int64_t index) const;
  uint8_t* getBufferY(int x, int y);
  void setPixelXY(uint8_t value, int x, int y);
  // Frees both buffers; the size becomes 0 by 0.
  void cleanUp();
  void dispose() { cleanUp(); }

  // Table-variant blur of the channel. The radius is taken as unsigned, so a
  // negative radius counts as large; above 254 it is 254.
  void stackBlur(int radius);

  // Readers check the stored size against the bytes present and the size
  // limit before allocating, and the packed data must fill the image exactly;
  // on bad data they answer false with a log line and leave the image as it was.
  bool serializeToFile(std::ostream& out) const;
  bool deserializeFromFile(std::istream& in);
  bool serializeCompressedToFile(std::ostream& out) const;
  bool deserializeCompressedFromFile(std::istream& in);
  // The same forms as whole files at full paths, replaced atomically.
  bool serializeToPath(const std::filesystem::path& path) const;
  bool deserializeFromPath(const std::filesystem::path& path);
  bool serializeCompressedToPath(const std::filesystem::path& path) const;
  bool deserializeCompressedFromPath(const std::filesystem::path& path);
  // The raw form as "<name>.gray" in the current session folder.
  bool serialize(const std::string& name) const;
  bool deserialize(const std::string& name);
  // Whether "<name>.gray" was deleted, or renamed to "<newName>.gray".
  static bool unlinkImageFromDisk(const std::string& name);
  static bool renameInDiskNewName(const std::string& name, const std::string& newName);

 private:
  bool sameSizeAs(const oZImage& image) const;
  void adopt(int width, int height, std::vector<uint8_t> values);
  bool readRawBody(std::istream& in);
  bool readCompressedBody(std::istream& in);
  void resample(const oZImage8Bit& source);

  plat::Size size_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<int32_t> yIndex_;
};
