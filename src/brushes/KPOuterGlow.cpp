/*
 * Erodes an image's alpha on the CPU and, for the glow, blurs it afterwards. Both image-to-image
 * methods hand applyToImage to a shared helper that carries the pixels from source to target.
 */
#include "brushes/KPOuterGlow.h"

#include "brushes/KPAlphaMorphology.h"
#include "core/oZImage.h"

void KPOuterGlow::applyToImage(oZImage& image, int amount, bool blur) {
  const auto eroded = KPAlphaMorphology::binariseAndApply(image, amount, KPAlphaMorphology::Operation::Erode);
  uint8_t* pixels = image.pixelArray();
  // Alpha is the fourth byte of a pixel, so entry 2 goes to byte 11. The blur follows because it
  // works on this eroded alpha.
  for (size_t i = 0; i < eroded.size(); ++i) pixels[i * 4 + 3] = eroded[i];
  if (blur) image.stackBlurOnlyAlpha(amount);
  image.forceAlphaDirty();
}

void KPOuterGlow::outerGlowOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                                      const std::shared_ptr<KPMetalImage>& target, int amount) const {
  KPAlphaMorphology::applyThroughCpu(source, target, "KPOuterGlow::outerGlowOfOnAmount",
                                     [amount](oZImage& image) { applyToImage(image, amount, true); });
}

void KPOuterGlow::erosionOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                                    const std::shared_ptr<KPMetalImage>& target, int amount) const {
  KPAlphaMorphology::applyThroughCpu(source, target, "KPOuterGlow::erosionOfOnAmount",
                                     [amount](oZImage& image) { applyToImage(image, amount, false); });
}
