/*
 * Feeds the glass shader with a block of three settings and a noise texture. The noise is built on
 * the first usable input and then kept, so its shape follows that input alone.
 */
#include "effects/blur/KPGlassFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPGlassFilter::KPGlassFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(GlassFSBuffer), std::move(context)) {}

KPGlassFilter::~KPGlassFilter() = default;

// Keeps the input's proportions: 600 x 300 gives 300 x 150. For 3000 x 5 the short side comes to
// 0.5, is cut to 0 and raised to 1. An empty input gives 0 x 0, which createRandomImageFor
// refuses.
plat::Size KPGlassFilter::noiseSizeFor(plat::Size inputSize) {
  const double w = inputSize.width, h = inputSize.height;
  if (w <= 0 || h <= 0) return {0, 0};
  const plat::Size size = w > h ? plat::Size{kNoiseLongSide, h * kNoiseLongSide / w}
                                : plat::Size{w * kNoiseLongSide / h, kNoiseLongSide};
  // A sliver of an input still gets one row or column of noise.
  return {std::max(1.0, std::trunc(size.width)), std::max(1.0, std::trunc(size.height))};
}

GlassFSBuffer KPGlassFilter::makeBlock() const {
  return {paramOrStore("glassFrequency"), paramOrStore("glassAmplitude"),
          int32_t(std::lround(paramOrStore("glassType")))};
}

void KPGlassFilter::createRandomImageFor(const std::shared_ptr<KPMetalImage>& input) {
  if (mRandomImage || !input) return;
  const plat::Size size = noiseSizeFor(input->size());
  if (size.width <= 0) {
    plat::logError("{}: no noise for an input of {} x {}", passName(), input->size().width,
                   input->size().height);
    return;
  }
  auto image = std::make_shared<oZImage>(int(size.width), int(size.height));
  uint8_t* pixel = image->pixelArray();
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x, pixel += 4) {
      // One draw per channel, row by row: with a fixed seed, changing this order changes the
      // pattern.
      for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(mGenerator() & 0xff);
      pixel[3] = 255;
    }
  image->forceDirty();
  mRandomImage = std::move(image);
  mRandomTexture = KPMetalImage::createWithImage(*mRandomImage);
}

void KPGlassFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                  const KPFilterProjectorInput& input) {
  if (!input.inputImage) return;
  createRandomImageFor(input.inputImage);
  const GlassFSBuffer block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  // Without noise the input itself fills texture 1, so the slot is never left unbound.
  encoder.setFragmentTexture((mRandomTexture ? mRandomTexture : input.inputImage)->texture(), 1);
}
