/*
 * Splits one alpha into two masks on the CPU: the binarised one in red and its dilation in green
 * and alpha. Both const calls hand the same pixel step to a shared read-back and upload helper,
 * and differ only in whether the blur follows.
 */
#include "brushes/KPInnerGlow.h"

#include "brushes/KPAlphaMorphology.h"
#include "core/oZImage.h"

void KPInnerGlow::applyToImage(oZImage& image, int amount, bool blur) {
  const auto dilated =
      KPAlphaMorphology::binariseAndApply(image, amount, KPAlphaMorphology::Operation::Dilate);
  uint8_t* pixels = image.pixelArray();
  for (size_t i = 0; i < dilated.size(); ++i) {
    uint8_t* pixel = pixels + i * 4;
    // Red has to be taken first: the alpha still holds the binarised value here, and the dilated
    // one replaces it two lines down.
    pixel[0] = pixel[3];
    pixel[1] = dilated[i];
    pixel[3] = dilated[i];
  }
  if (blur) image.stackBlurOnlyAlpha(amount);
  image.forceDirty();
  image.forceAlphaDirty();
}

void KPInnerGlow::innerGlowOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                                      const std::shared_ptr<KPMetalImage>& target, int amount) const {
  KPAlphaMorphology::applyThroughCpu(source, target, "KPInnerGlow::innerGlowOfOnAmount",
                                     [amount](oZImage& image) { applyToImage(image, amount, true); });
}

void KPInnerGlow::dilationOfOnAmount(const std::shared_ptr<KPMetalImage>& source,
                                     const std::shared_ptr<KPMetalImage>& target, int amount) const {
  KPAlphaMorphology::applyThroughCpu(source, target, "KPInnerGlow::dilationOfOnAmount",
                                     [amount](oZImage& image) { applyToImage(image, amount, false); });
}
