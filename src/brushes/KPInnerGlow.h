#pragma once

// Grows the opaque part of an image's alpha: the alpha is binarised (above
// 128 opaque), dilated by an amount x amount square, and in the glow also
// stack-blurred with radius amount. Red receives the binarised alpha, green
// and alpha the dilated one; blue keeps the source's. Runs on the CPU: the
// source is read back and the target written by an upload.

#include <memory>

class KPMetalImage;
class oZImage;

class KPInnerGlow {
 public:
  void innerGlowOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                           const std::shared_ptr<KPMetalImage>& target, int amount) const;
  void dilationOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                          const std::shared_ptr<KPMetalImage>& target, int amount) const;

  // The same on CPU pixels, in place.
  static void applyToImage(oZImage& image, int amount, bool blur);
};
