#pragma once

// Shrinks the opaque part of an image's alpha: the alpha is binarised (above
// 128 opaque), eroded by an amount x amount square (the border never wins),
// and in the glow also stack-blurred with radius amount. Colour keeps the
// source's. Runs on the CPU: the source is read back and the target written
// by an upload.

#include <memory>

class KPMetalImage;
class oZImage;

class KPOuterGlow {
 public:
  void outerGlowOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                           const std::shared_ptr<KPMetalImage>& target, int amount) const;
  void erosionOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                         const std::shared_ptr<KPMetalImage>& target, int amount) const;

  // The same on CPU pixels, in place.
  static void applyToImage(oZImage& image, int amount, bool blur);
};
