/*
 * Turns the store's slider values and the target circle into one uniform block and binds it, with
 * a second texture, for the fragment shader. The centre may come from the dictionary or the store,
 * while the radius and the updating flag come as a pair from one of them. The first input seen is
 * copied to a reduced image on the same command buffer, and later renders reuse that copy as
 * texture 1.
 */
#include "colortools/KPTargetedAdjustFilter.h"

#include <numbers>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMTLCopyFilter.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPTargetedAdjustFilter::KPTargetedAdjustFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(TargetedAdjustFilterFSUniform), std::move(context)) {}

KPTargetedAdjustFilter::~KPTargetedAdjustFilter() = default;

// With hue 0.25 the result is (0.5 - 0.25) * pi * 2 = pi / 2, and with 0.75 it is -pi / 2.
float KPTargetedAdjustFilter::hueAngleOf(float hue) {
  const double h = hue;
  return float((h < 0.5 ? (0.5 - h) * std::numbers::pi : (h - 0.5) * -std::numbers::pi) * 2);
}

double KPTargetedAdjustFilter::currentLayerWidthInCanvas() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  return layer ? layer->blendInfo().scale.width : 1;
}

TargetedAdjustFilterFSUniform KPTargetedAdjustFilter::makeBlock(plat::Size inputSize,
                                                                double layerWidthInCanvas) const {
  const auto store = oZAppData::getAppData()->featureSettings();
  TargetedAdjustFilterFSUniform block{};
  block.centerX = paramOrStore("targetedAdjustCenterX");
  block.centerY = paramOrStore("targetedAdjustCenterY");
  block.innerFraction = 0.5f;
  // A radius in the dictionary decides for both fields: the flag then comes from the dictionary
  // too, as 0 if absent, and not from the store.
  if (const auto radius = paramValue("targetedAdjustRadius")) {
    block.radius = *radius;
    block.updatingTarget = paramValue("targetedAdjustUpdatingTarget").value_or(0);
  } else {
    block.radius = store->targetedAdjustRadius();
    block.updatingTarget = store->targetedAdjustUpdatingTarget() ? 1 : 0;
  }
  // A radius of 0.2 canvas widths on a layer 0.5 wide becomes 0.4 layer widths.
  if (layerWidthInCanvas > 0) {
    block.radius = float(block.radius / layerWidthInCanvas);
  } else {
    plat::logError(
        "KPTargetedAdjustFilter: a layer {} canvas widths wide; the radius is left in canvas widths",
        layerWidthInCanvas);
  }
  block.aspect = float(inputSize.width / inputSize.height);
  block.inverseAspect = 1.0f / block.aspect;
  // Brightness and contrast are centred, so 0.5 gives 0 and 0.75 gives 0.5; exposure and
  // saturation are just doubled, so their middle gives 1.
  block.brightness = float((double(store->targetedAdjustBrightness()) - 0.5) * 2);
  block.contrast = float((double(store->targetedAdjustContrast()) - 0.5) * 2);
  block.exposure = store->targetedAdjustExposure() * 2;
  block.hueAngle = hueAngleOf(store->targetedAdjustHue());
  block.saturation = store->targetedAdjustSatutation() * 2;
  return block;
}

void KPTargetedAdjustFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  if (mBlurImage || !input.inputImage) return;
  const plat::Size size =
      oZUtility::getMaxSizeForMaxDimArbitrarySize(kReducedMaxDim, input.inputImage->size());
  mBlurImage = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  if (!mCopyFilter) mCopyFilter = std::make_unique<KPMTLCopyFilter>(metalContext());
  mCopyFilter->filterImageOnTargetCommandBuffer(input.inputImage, mBlurImage, commandBuffer);
}

void KPTargetedAdjustFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                           const KPFilterProjectorInput& input) {
  const TargetedAdjustFilterFSUniform block = makeBlock(input.inputImage->size());
  bindBlock(encoder, &block, sizeof(block));
  // Without a copy the input itself fills the slot, so texture 1 is bound either way.
  encoder.setFragmentTexture((mBlurImage ? mBlurImage : input.inputImage)->texture(), 1);
}
