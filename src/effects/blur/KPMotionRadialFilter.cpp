/*
 * Feeds the zoom and spin blur shader. One set of values is read per pass and used both to prepare
 * the image and to build the uniform block, so the two cannot disagree about which side is
 * blurred.
 */
#include "effects/blur/KPMotionRadialFilter.h"

#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPMotionRadialFilter::KPMotionRadialFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(MotionRadialFSBuffer), std::move(context)) {}

motionblocks::RadialValues KPMotionRadialFilter::values() const {
  motionblocks::RadialValues v;
  v.centerX = paramOrStore("motionRadialCenterX");
  v.centerY = paramOrStore("motionRadialCenterY");
  v.sampleDist = paramOrStore("motionRadialSampleDist");
  v.strength = paramOrStore("motionRadialSampleStrength");
  // The switches are stored as numbers; anything but zero counts as on.
  v.isSpin = paramOrStore("motionRadialIsSpin") != 0;
  v.isForeground = paramOrStore("motionRadialIsForeground") != 0;
  return v;
}

void KPMotionRadialFilter::createInPaintedImageForImageIsForeground(
    const std::shared_ptr<KPMetalImage>& image, bool isForeground) {
  mInPainted.prepareForImageIsForeground(image, isForeground);
}

void KPMotionRadialFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                         const KPFilterProjectorInput& input) {
  const motionblocks::RadialValues v = values();
  createInPaintedImageForImageIsForeground(input.inputImage, v.isForeground);
  // The block depends on the pixel size of the image this pass receives, so it is built here and
  // not cached with the values.
  const plat::Size size = input.inputImage->size();
  const MotionRadialFSBuffer block = motionblocks::makeRadial(v, size.width, size.height);
  bindBlock(encoder, &block, sizeof(block));
  // Read after the preparation above; without a prepared image the raw input is bound, so the
  // shader still has a texture in slot 1.
  const auto& prepared = inPaintedImage() ? inPaintedImage() : input.inputImage;
  encoder.setFragmentTexture(prepared->texture(), 1);
}
