/*
 * Turns the input into a soft, reshaped mask and a random pattern, then binds both for the
 * fragment shader. The first run with an input builds the working images through prepare(), and
 * later runs reuse them. appendAdditionalEncodersForInput() records the mask and pattern passes
 * and must come before composeCommandEncoderForInput(), which binds their results. The static
 * helpers turn stored values into pass parameters.
 */
#include "effects/light/KPElectricSparkFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMTLCopyFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPRandomizeTexture.h"
#include "gpu/KPThresholdAlphaFilter.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPElectricSparkFilter::KPElectricSparkFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(SparkFSBuffer), std::move(context)) {}

KPElectricSparkFilter::~KPElectricSparkFilter() = default;

plat::Size KPElectricSparkFilter::workingSize(plat::Size inputSize) {
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxWorkingSide, inputSize);
}

// The radius follows the longer side, so the blur covers the same share of the image at any
// working size. At 200 pixels it runs from 200 x 6 / 1024, about 1.17, for smoothen 0 to 200 x 30
// / 1024, about 5.86, for 1.
float KPElectricSparkFilter::blurRadius(plat::Size workingSize, float smoothen) {
  return float(std::max(workingSize.width, workingSize.height) * (double(smoothen) * 24 + 6) / 1024);
}

// A larger distance lowers the cut: 0 gives 1, 0.5 gives 0.5005 and 1 gives 0.001, so it stays
// above zero within 0..1.
float KPElectricSparkFilter::threshold(float distance) {
  return float((1.0 - double(distance)) * 0.999 + 0.001);
}

// Seed 0.5 becomes 0.5 x 10 x 800 = 4000 ticks at 800 per second, which is 5 seconds; equal seeds
// give the same pattern time.
KPMediaTime KPElectricSparkFilter::patternTime(float seed) {
  KPMediaTime time;
  time.value = std::llround(double(seed) * 10 * kPatternTimescale);
  time.timescale = kPatternTimescale;
  return time;
}

SparkFSBuffer KPElectricSparkFilter::makeBlock(const Values& v, const plat::graphics::Color& colour) {
  // Zero-filling also covers the padding fields, which are not set below.
  SparkFSBuffer block{};
  block.constantHalf = 0.5f;
  block.width = v.width;
  // Spread is inverted: 0 gives 5, 0.5 gives 3 and 1 gives 1.
  block.spreadFactor = float((1.0 - double(v.spread)) * 4 + 1);
  block.distortion = v.distortion;
  block.details = v.details;
  block.fill = v.fill;
  block.colour[0] = float(colour.red);
  block.colour[1] = float(colour.green);
  block.colour[2] = float(colour.blue);
  return block;
}

KPElectricSparkFilter::Values KPElectricSparkFilter::values() const {
  return {paramOrStore("electricSparkWidth"), paramOrStore("electricSparkSpread"),
          paramOrStore("electricSparkDistortion"), paramOrStore("electricSparkDetails"),
          paramOrStore("electricSparkFill")};
}

void KPElectricSparkFilter::prepare(const std::shared_ptr<KPMetalImage>& input,
                                    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  const plat::Size size = workingSize(input->size());
  mBlurTool = std::make_unique<KPBlurTool>();
  // Every step must run on the run's buffer, in order.
  mBlurTool->setUseCIFilter(false);
  mBlurSource = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kDefaultUsage);
  mBlurTarget = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  mReshapedImage = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kDefaultUsage);
  mRandomizer = std::make_unique<KPRandomizeTexture>();
  mRandomColorImage = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kDefaultUsage);
  mThresholdFilter = std::make_shared<KPThresholdAlphaFilter>(metalContext());
  copyFilter_ = std::make_shared<KPMTLCopyFilter>(metalContext());
  copyFilter_->filterImageOnTargetCommandBuffer(input, mBlurSource, commandBuffer);
}

void KPElectricSparkFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  // mBlurTarget doubles as the mark that prepare() has run, so the first input's copy serves the
  // later runs.
  if (!mBlurTarget) {
    if (!input.inputImage) return;
    prepare(input.inputImage, commandBuffer);
  }
  const auto& store = *oZAppData::getAppData()->featureSettings();
  const float radius = blurRadius(mBlurSource->size(), store.electricSparkSmoothen());
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mBlurSource, radius, mBlurTarget, commandBuffer);
  mThresholdFilter->setThreshold(threshold(store.electricSparkDistance()));
  mThresholdFilter->filterImageOnTargetCommandBuffer(mBlurTarget, mReshapedImage, commandBuffer);
  // The first blur is not needed once it has been cut, so mBlurTarget is reused for the final
  // mask. mBlurSource stays untouched, which lets the next run start from the original copy
  // instead of blurring its own result.
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mReshapedImage, radius, mBlurTarget, commandBuffer);
  mRandomizer->setDecayDuration(kPatternDecay);
  mRandomizer->renderOnTargetAtTimeCommandBuffer(mRandomColorImage, patternTime(store.electricSparkSeed()),
                                                 commandBuffer);
}

void KPElectricSparkFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                          const KPFilterProjectorInput& input) {
  const auto& store = *oZAppData::getAppData()->featureSettings();
  const SparkFSBuffer block = makeBlock(values(), store.electricSparkColor());
  bindBlock(encoder, &block, sizeof(block));
  // If prepare() has not run, the input image stands in so that both slots are still filled.
  encoder.setFragmentTexture((mBlurTarget ? mBlurTarget : input.inputImage)->texture(), 1);
  encoder.setFragmentTexture((mRandomColorImage ? mRandomColorImage : input.inputImage)->texture(), 2);
}
