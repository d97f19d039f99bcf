/*
 * Feeds the grain shader its amplitude and a repeatable noise picture. preprocess makes the noise
 * at the first input it gets and keeps it; composeCommandEncoderForInput then binds the block and
 * the noise for each run.
 */
#include "effects/stylise/KPGrainFilter.h"

#include <random>

#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPGrainFilter::KPGrainFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(GrainFilterFSUniform), std::move(context)) {}

float KPGrainFilter::strength() const {
  if (const auto value = paramValue(kParamKey)) return *value;
  return storeValue("grainStrength");
}

GrainFilterFSUniform KPGrainFilter::makeBlock() const {
  // A strength of 0.8 gives an amplitude of 0.4.
  return {1.0f, strength() * 0.5f};
}

oZImage KPGrainFilter::makeRandomImage(int width, int height) {
  oZImage image(width, height);
  std::minstd_rand generator(kSeed);
  uint8_t* pixel = image.pixelArray();
  const size_t count = size_t(width) * size_t(height);
  for (size_t i = 0; i < count; ++i, pixel += 4) {
    // Red and green are drawn in separate statements so that their order is fixed; together with
    // the constant seed this makes the bytes repeatable.
    pixel[0] = uint8_t(generator() & 0xff);
    pixel[1] = uint8_t(generator() & 0xff);
    pixel[2] = 255;
    pixel[3] = 255;
  }
  image.forceDirty();
  return image;
}

void KPGrainFilter::preprocess(const std::shared_ptr<KPMetalImage>& input) {
  // A null input leaves the texture unset, so a later call can still make it.
  if (mRandomTexture || !input) return;
  const plat::Size size = input->size();
  mRandomTexture = KPMetalImage::createWithImage(makeRandomImage(int(size.width), int(size.height)));
}

void KPGrainFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                  const KPFilterProjectorInput& input) {
  const GrainFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  encoder.setFragmentTexture((mRandomTexture ? mRandomTexture : input.inputImage)->texture(), 1);
}
