/*
 * Draws the outline from a blurred copy of the input whose alpha has been cut at a threshold. The
 * appended encoders prepare that copy once, keep it for the filter's lifetime and blur it again
 * only when the radius would change. The draw reads colour and glow from the store each time, so a
 * new colour costs no blur.
 */
#include "effects/light/KPOutlineFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMTLCopyFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPThresholdAlphaFilter.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPOutlineFilter::KPOutlineFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(OutlineFSBuffer), std::move(context)) {}

// Defined here because the unique_ptr member needs the complete KPBlurTool type, which the header
// only declares.
KPOutlineFilter::~KPOutlineFilter() = default;

plat::Size KPOutlineFilter::blurSourceSize(plat::Size inputSize) {
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxBlurSide, inputSize);
}

float KPOutlineFilter::blurRadius(plat::Size blurSourceSize, float thickness, float glow) {
  const double ratio = std::max(blurSourceSize.width, blurSourceSize.height) / kMaxBlurSide;
  // The square of the size ratio shrinks the radius quickly on small sources. Thickness 14 gives
  // 10 on a 2048 source but 2.5 on a 1024 one; a glow above the limit turns that 10 into 15.
  double radius = ratio * ratio * double(thickness) / 1.4;
  if (glow > kGlowLimit) radius *= 1.5;
  return float(radius);
}

OutlineFSBuffer KPOutlineFilter::makeBlock(const plat::graphics::Color& colour, float glow,
                                           plat::Size blurSourceSize) {
  // Value-initialised so that the padding words reach the shader as zeros.
  OutlineFSBuffer block{};
  block.colour[0] = float(colour.red);
  block.colour[1] = float(colour.green);
  block.colour[2] = float(colour.blue);
  // From the limit upwards the glow is rescaled, so that 0.9 becomes 0.5; below it -1 stands for
  // no glow.
  block.glow = glow < kGlowLimit ? -1.0f : float(double(glow) * 0.5 / 0.9);
  // Rounds to the nearest whole step: a longer side of 2048 gives 2, 1024 gives 1, 512 still gives
  // 1 and 511 gives 0.
  block.blurSourceScale =
      int32_t(std::lround(std::max(blurSourceSize.width, blurSourceSize.height) * 2.0 / kMaxBlurSide));
  return block;
}

// The steps depend on each other: the copy fills the source, the threshold then cuts it, and the
// blur later reads the cut result into an image of the same size.
void KPOutlineFilter::prepareBlurSource(const std::shared_ptr<KPMetalImage>& input) {
  mBlurSource =
      KPMetalImage::createWithSizeAndUsage(blurSourceSize(input->size()), KPMetalImage::kDefaultUsage);
  const auto copy = std::make_shared<KPMTLCopyFilter>(metalContext());
  copy->filterImageOnTarget(input, mBlurSource);
  // In place: the pass reads the pixel it writes.
  const auto threshold = std::make_shared<KPThresholdAlphaFilter>(metalContext());
  threshold->setThreshold(kThreshold);
  threshold->filterImageOnTarget(mBlurSource, mBlurSource);
  mBlurredImage =
      KPMetalImage::createWithSizeAndUsage(mBlurSource->size(), KPMetalImage::kReadWriteRenderUsage);
  mBlurTool = std::make_unique<KPBlurTool>();
  // The blur must follow the copy and the cut in queue order and precede the
  // draw in the run's buffer.
  mBlurTool->setUseCIFilter(false);
}

void KPOutlineFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  if (!mBlurSource) {
    // With no input the source stays null, so the next run tries again.
    if (!input.inputImage) return;
    prepareBlurSource(input.inputImage);
  }
  const auto& store = *oZAppData::getAppData()->featureSettings();
  const float thickness = store.outlineThickness();
  const float glow = store.outlineGlow();
  // The count forces the first blur, since a thickness of 0 would equal the initial mLastSize.
  // Glow counts only by its side of the limit, as blurRadius does: 0.3 to 0.7 keeps the blurred
  // image, 0.05 to 0.3 makes a new one.
  if (blurCount_ > 0 && thickness == mLastSize && (glow > kGlowLimit) == (mLastGlow > kGlowLimit)) return;
  mLastSize = thickness;
  mLastGlow = glow;
  lastBlurRadius_ = blurRadius(mBlurSource->size(), thickness, glow);
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mBlurSource, lastBlurRadius_, mBlurredImage,
                                                      commandBuffer);
  ++blurCount_;
}

void KPOutlineFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                    const KPFilterProjectorInput& input) {
  const auto& store = *oZAppData::getAppData()->featureSettings();
  // Until a blurred image exists the input stands in for it, and the block's scale then comes from
  // the input's size.
  const auto blurred = mBlurredImage ? mBlurredImage : input.inputImage;
  const OutlineFSBuffer block = makeBlock(store.outlineColor(), store.outlineGlow(), blurred->size());
  bindBlock(encoder, &block, sizeof(block));
  encoder.setFragmentTexture(blurred->texture(), 1);
}
