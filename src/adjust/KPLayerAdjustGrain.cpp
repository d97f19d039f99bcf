/*
 * Fills the layer image with seeded noise and passes strength and density separately as
 * parameters, so moving a slider needs no new noise. During an edit, a memory of filled images
 * lets repeated updates return early.
 */
#include "adjust/KPLayerAdjustGrain.h"

#include <random>

#include "adjust/KPAdjustRecord.h"
#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

void KPLayerAdjustGrain::resetParams() {
  density = 1;
  strength = 0.5;
}

void KPLayerAdjustGrain::readParams(const plat::Value& params) {
  density = KPAdjustRecord::fraction(params, "grainDensity", 0);
  strength = KPAdjustRecord::fraction(params, "grainStrength", 0);
}

plat::Value KPLayerAdjustGrain::getParams() const {
  return plat::Value::dictionary(
      {{kTypeKey, type()}, {"grainDensity", float(density)}, {"grainStrength", float(strength)}});
}

void KPLayerAdjustGrain::fillParamsIntoStartIndex(float* params, int startIndex) const {
  // Strength comes first here, the reverse of the order in getParams.
  params[startIndex] = float(strength);
  params[startIndex + 1] = float(density);
}

void KPLayerAdjustGrain::paintNoise(oZImage& image) {
  std::mt19937 random(kNoiseSeed);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      uint8_t* pixel = image.getPixelY(x, y);
      // One generator serves the whole image, red before green and row by row; changing the order
      // or number of draws changes the field.
      pixel[0] = uint8_t(random() & 0xFF);
      pixel[1] = uint8_t(random() & 0xFF);
      pixel[2] = 255;
    }
  }
}

void KPLayerAdjustGrain::doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& image) {
  if (!image) return;
  if (mInitiatedImages) {
    if (mInitiatedImages->valueFor(image)) return;
    mInitiatedImages->setValueFor(image, true);
  }
  // The current pixels are read back first because paintNoise leaves alpha untouched, and the
  // upload must carry it along.
  const auto pixels = image->getPixelRepresentation();
  if (!pixels) {
    plat::logError("Grain: the layer image could not be read back; its noise is not drawn");
    return;
  }
  paintNoise(*pixels);
  image->updateTexture(*pixels);
}
