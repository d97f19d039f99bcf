#pragma once

// Regions of a GPU image as they were before numbered steps changed them,
// so that a step can be taken back by putting its region back instead of
// rebuilding the image from older states. The copies stay on the GPU, byte
// for byte, within a byte limit: keeping a region that does not fit drops
// the lowest numbers first, and a region larger than the whole limit is not
// kept. The undo paths of the mask history and the paint brushes use it.

#include <cstddef>
#include <map>
#include <memory>

#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

class KPMetalImage;

class KPKeptRegions {
 public:
  explicit KPKeptRegions(size_t byteLimit = 0) : byteLimit_(byteLimit) {}

  size_t byteLimit() const { return byteLimit_; }
  // Drops the lowest numbers until what is kept fits.
  void setByteLimit(size_t bytes);
  size_t keptBytes() const { return keptBytes_; }

  // Keeps `region` of `image` under `number` as the image will be once the
  // GPU work committed so far has run, in place of what the number held.
  // False when it is not kept (too large, or the copy could not be made).
  bool keep(int number, const std::shared_ptr<KPMetalImage>& image, const plat::gpu::Region& region);
  bool has(int number) const { return kept_.contains(number); }
  // Puts the region kept under `number` back into `image`, in order with the
  // GPU work committed before; the region stays kept. False when none is.
  bool restore(int number, const std::shared_ptr<KPMetalImage>& image) const;
  void drop(int number);
  // Drops the numbers from `number` on, or up to and including it.
  void dropFrom(int number);
  void dropThrough(int number);
  void clear();

  // The pixels of an image of `imageSize` that a drawing into the
  // normalised rectangle can reach: the rectangle's pixels widened to whole
  // pixels and by one more on every side, kept inside the image.
  static plat::gpu::Region regionCovering(const plat::Rect& normalised, plat::Size imageSize);
  // The same for a rectangle in pixels.
  static plat::gpu::Region regionCoveringPixels(const plat::Rect& pixels, plat::Size imageSize);
  static plat::gpu::Region wholeImage(plat::Size imageSize);
  // The bytes one image of that size takes.
  static size_t bytesOfImage(plat::Size imageSize);

 private:
  struct Kept {
    std::shared_ptr<KPMetalImage> pixels;
    plat::gpu::Region region;
    size_t bytes = 0;
  };
  void erase(std::map<int, Kept>::iterator entry);

  size_t byteLimit_ = 0;
  size_t keptBytes_ = 0;
  std::map<int, Kept> kept_;
};
