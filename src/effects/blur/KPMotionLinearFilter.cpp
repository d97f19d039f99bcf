/*
 * Feeds the motion blur shader with its uniform block and a prepared copy of the input. Each pass
 * first prepares the image for the chosen side, then binds the block and the texture, with both
 * steps reading the same foreground setting.
 */
#include "effects/blur/KPMotionLinearFilter.h"

#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPMotionLinearFilter::KPMotionLinearFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(MotionLinearFSBuffer), std::move(context)) {}

bool KPMotionLinearFilter::isForeground() const {
  return paramOrStore("motionLinearIsForeground") != 0;
}

MotionLinearFSBuffer KPMotionLinearFilter::makeBlock() const {
  return motionblocks::makeLinear(paramOrStore("motionLinearDeltaStepX"),
                                  paramOrStore("motionLinearDeltaStepY"), isForeground());
}

void KPMotionLinearFilter::createInPaintedImageForImageIsForeground(
    const std::shared_ptr<KPMetalImage>& image, bool isForeground) {
  mInPainted.prepareForImageIsForeground(image, isForeground);
}

void KPMotionLinearFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                         const KPFilterProjectorInput& input) {
  // Must run before inPaintedImage is read below, which would otherwise return the result of an
  // earlier pass.
  createInPaintedImageForImageIsForeground(input.inputImage, isForeground());
  const MotionLinearFSBuffer block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  // Falls back to the untouched input when preparation yields no image.
  const auto& prepared = inPaintedImage() ? inPaintedImage() : input.inputImage;
  encoder.setFragmentTexture(prepared->texture(), 1);
}
