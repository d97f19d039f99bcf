/*
 * Prepares the textures the vignette shader reads, then binds them with its parameter block. The
 * encoder step creates the mask, the blur map and the blurred copies ahead of the draw, in the
 * command buffer it is given. The mask and the copy of the input are made from the first image and
 * kept for the filter's lifetime, so later runs encode blurs only when a radius has changed.
 */
#include "effects/blur/KPVignetteFilter.h"

#include <cmath>

#include "adjust/KPLayerAdjustVignette.h"
#include "core/oZUtility.h"
#include "effects/blur/KPBlurMap.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPVignetteFilter::KPVignetteFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(VignetteFSBuffer), std::move(context)),
      mBlurTool(std::make_unique<KPBlurTool>()) {}

KPVignetteFilter::~KPVignetteFilter() = default;

// A brightness of 0.5 gives 0, and 0 and 1 give about -0.7 and 0.7. A radius of 0.6 gives scale 1;
// 1.2 gives 0.5, which reads the mask closer to the centre and so shows the ellipse twice as
// large. The radius must not be zero, as it is the divisor.
VignetteFSBuffer KPVignetteFilter::makeBlock() const {
  return {(paramOrStore("vignetteBrightness") - 0.5f) * 1.4f,
          float(mEllipseInsetFactor) / paramOrStore("vignetteRadius")};
}

// A fade of 0.5 gives a sigma of 70. The added 20 keeps the edge soft even at fade 0.
float KPVignetteFilter::fadeSigma() const {
  return paramOrStore("vignetteFade") * 100 + 20;
}

float KPVignetteFilter::pyramidRadius() const {
  return paramOrStore("vignetteBlur") * 25;
}

void KPVignetteFilter::createVignetteTextureForImage(const std::shared_ptr<KPMetalImage>& image) {
  if (mVignetteTexure || !image) return;
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaskMaxSide, image->size());
  mVignetteTexure = KPMetalImage::createWithImage(KPLayerAdjustVignette::hardMask(size, mEllipseInsetFactor));
}

void KPVignetteFilter::initializeParams() {
  if (!mBlurMap) mBlurMap = KPMetalImage::createWithImage(blurmap::makeImage());
}

void KPVignetteFilter::blurMaskIfRequired(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  const double sigma = fadeSigma();
  // mLastFadeRadius starts at 0 while sigma is at least 20 for a fade of 0 or more, so the first
  // call with a mask gets past this test.
  if (!mVignetteTexure || std::abs(mLastFadeRadius - sigma) <= kRadiusTolerance) return;
  mLastFadeRadius = sigma;
  // The target is allocated once at the mask's size and overwritten by later blurs; the hard mask
  // stays untouched, so each new sigma starts from the sharp ellipse.
  if (!mVignetteTexureTarget)
    mVignetteTexureTarget =
        KPMetalImage::createWithSizeAndUsage(mVignetteTexure->size(), KPMetalImage::kReadWriteRenderUsage);
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mVignetteTexure, float(sigma), mVignetteTexureTarget,
                                                      commandBuffer);
  ++mMaskBlurCount;
}

void KPVignetteFilter::blurImageIfRequiredForRadius(
    const std::shared_ptr<KPMetalImage>& image, float radius,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!image) return;
  // Once the copy exists, only the radius matters; a different image passed later is not copied.
  if (mBlurInput && !mPyramid.needsRadius(radius)) return;
  if (!mBlurInput) {
    const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kBlurInputMaxSide, image->size());
    mBlurInput = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
    // The copy is encoded before the pyramid in the same command buffer, so the blurs read a
    // filled texture.
    mBlurInput->copyImageCommandBuffer(image, commandBuffer);
    mPyramid.makeLevels(size);
  }
  mPyramid.encode(mBlurInput, radius, commandBuffer);
}

void KPVignetteFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  // The mask has to exist before blurMaskIfRequired(), which returns without encoding when there
  // is none.
  createVignetteTextureForImage(input.inputImage);
  initializeParams();
  blurMaskIfRequired(commandBuffer);
  blurImageIfRequiredForRadius(input.inputImage, pyramidRadius(), commandBuffer);
}

void KPVignetteFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                     const KPFilterProjectorInput& input) {
  const VignetteFSBuffer block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  mPyramid.bindLevels(encoder, 1, input.inputImage);
  // The input image stands in for a map or mask that was not made, so slots 5 and 6 still get a
  // texture.
  encoder.setFragmentTexture((mBlurMap ? mBlurMap : input.inputImage)->texture(), 5);
  encoder.setFragmentTexture((mVignetteTexureTarget ? mVignetteTexureTarget : input.inputImage)->texture(),
                             6);
}
