#pragma once

// Reads single pixels of a pixel-buffer GPU image (or of a CPU image) in place,
// for flood fills and loop filling on the CPU. A GPU-image view keeps the
// image's bytes locked until destroy() (or its destruction); the GPU must not
// write the image meanwhile.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;

class KPCVImage {
 public:
  // The image must be a pixel-buffer image; another gives a view without pixels.
  explicit KPCVImage(std::shared_ptr<KPMetalImage> image);
  explicit KPCVImage(std::shared_ptr<oZImage> image);
  ~KPCVImage();
  KPCVImage(const KPCVImage&) = delete;
  KPCVImage& operator=(const KPCVImage&) = delete;

  plat::Size size() const { return {double(width_), double(height_)}; }
  int extraBytes() const { return extraBytes_; }
  bool hasPixels() const;
  // The 4 bytes R, G, B, A of the pixel, coordinates clamped into the image;
  // null for a view without pixels.
  uint8_t* getPixelY(int x, int y);
  void destroy();

 private:
  std::shared_ptr<KPMetalImage> sourceImage_;
  int extraBytes_ = 0;
  uint8_t* pixelBuffer_ = nullptr;
  std::vector<int32_t> yIndexes_;
  int width_ = 0;
  int height_ = 0;
  bool usingoZImage_ = false;
  std::shared_ptr<oZImage> sourceoZImage_;
};
