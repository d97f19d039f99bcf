#pragma once

// The input of the subject-aware blurs: a copy of the layer (at most 2048
// pixels on its longer side) in which the part that is not blurred is
// refilled with colours continued from the part that is, so that blurring
// never smears one part's colours into the other.
//
// What it promises:
// - Foreground blur keeps the colours of the fully shown pixels (alpha 255)
//   and continues them over every other pixel; background blur keeps the
//   fully hidden pixels (alpha 0) and continues them over every other one.
//   Each filled pixel takes the colour of a nearest kept pixel.
// - Where nothing is kept, the plain resampled copy stands.
// - The alpha is 255 everywhere (kOpaque) or the layer's own (kRestored).
// - The copy is rebuilt only when the foreground flag changes: the flag
//   alone is the cache key, a new source image alone rebuilds nothing.
// It runs on the encoding thread and waits for the GPU (a read-back).

#include <memory>

#include "platform/graphics/Geometry.h"

class KPMetalImage;
class oZImage;

class KPSubjectAwareBlurInput {
 public:
  enum class Alpha { kOpaque, kRestored };
  static constexpr int kMaxSide = 2048;
  // The side of the layer copy the panels check for transparency.
  static constexpr int kMaskCheckMaxSide = 1024;

  explicit KPSubjectAwareBlurInput(Alpha alpha) : alpha_(alpha) {}

  // True when the copy was (re)built, false when the cached one was kept.
  bool prepareForImageIsForeground(const std::shared_ptr<KPMetalImage>& source, bool isForeground);

  // Null until the first preparation.
  const std::shared_ptr<KPMetalImage>& image() const { return mInPaintedImage; }
  bool lastIsForeground() const { return mLastIsForeground; }

  // The CPU part of the preparation, in place on straight RGBA pixels.
  static void fillFromKeptPixels(oZImage& pixels, bool isForeground);
  // Whether some pixel of `source`, checked on a copy at most 1024 pixels on
  // its longer side, is not fully opaque. A missing source has none.
  static bool imageHasTransparency(const std::shared_ptr<KPMetalImage>& source);

 private:
  Alpha alpha_;
  std::shared_ptr<KPMetalImage> mInPaintedImage;
  bool mLastIsForeground = false;
};
