/*
 * Draws a layer at the current zoom and offset and blends the stored text image over it. The first
 * run projects the layer into a base-sized image that later runs reuse. Each run then computes the
 * quad's vertices and draws that image with them. Without a painted image this goes straight to
 * the target; with one it goes to an intermediate image, which the blend reads while writing the
 * target. The helper images and projectors are created on first use and kept between runs.
 */
#include "text/KPTextFilter.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPLayerProjector.h"
#include "gpu/KPMetalImage.h"

namespace {

constexpr int kAllChannels = 15;
constexpr KPBlendProjector::Quad kFullQuad = KPBlendProjector::kFullTargetCorners;

// Width over height, so 1000 by 500 gives 2. A zero height yields 1 instead of a division by zero.
float aspectOf(plat::Size size) {
  return size.height > 0 ? static_cast<float>(size.width / size.height) : 1.0f;
}

}  // namespace

KPTextFilter::~KPTextFilter() = default;

void KPTextFilter::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
    plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!image || !target) return;
  const float aspect = aspectOf(baseSize);
  // Done once in this object's life: later runs ignore their image and blendInfo here, so a
  // changed layer needs a new filter object.
  if (!mProjectedImage) {
    mProjectedImage = KPMetalImage::createWithSizeAndUsage(baseSize, KPMetalImage::kReadWriteRenderUsage);
    mProjectorForCreation = std::make_shared<KPLayerProjector>();
    mProjectorForCreation->projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
        image, blendInfo, aspect, kFullQuad, mProjectedImage, commandBuffer);
  }
  // Follows the target's size, so it is made again when the canvas is resized and otherwise
  // reused.
  if (!mIntermediateTarget || mIntermediateTarget->size() != target->size())
    mIntermediateTarget =
        KPMetalImage::createWithSizeAndUsage(target->size(), KPMetalImage::kReadWriteRenderUsage);
  if (!mBlendProjector) {
    mBlendProjector = std::make_shared<KPBlendProjector>();
    mBlendProjector->setDrawInverted(true);
    mBlendProjector->setUseSpecialBlender(true);
  }
  // The blend call takes a mask, so it gets a small image filled with 1 in every channel. The fill
  // is encoded only once, when the image is made.
  if (!mDummyMaskTarget) {
    mDummyMaskTarget = KPMetalImage::createWithSizeAndUsage({kDummyMaskSide, kDummyMaskSide},
                                                            KPMetalImage::kReadWriteRenderUsage);
    mDummyMaskTarget->fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(1, 1, 1, 1, kAllChannels,
                                                                          commandBuffer);
  }
  if (!mProjector) mProjector = std::make_shared<KPLayerProjector>();
  // Must come before the projections below, which read the result through imageVertices().
  computeImageVerticesOnFrameSizeImageSizeZoomOffset(viewSize, baseSize, zoom, contentOffset);
  // Fetched on every run, so a newly painted text shows on the next one without resetting the
  // filter.
  const auto painted = oZAppData::getAppData()->featureSettings()->textToolPaintedImage();
  if (!painted) {
    // Default blend info, because the layer's own placement is already in mProjectedImage; passing
    // blendInfo again would apply it twice.
    mProjector->projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
        mProjectedImage, oZBlendInfoMakeDefault(), aspect, imageVertices(), target, commandBuffer);
    return;
  }
  mProjector->projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
      mProjectedImage, oZBlendInfoMakeDefault(), aspect, imageVertices(), mIntermediateTarget, commandBuffer);
  // Uses the same vertices and aspect as the layer's projection, so text and layer stay aligned
  // while zooming and panning.
  mBlendProjector
      ->projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
          painted, mIntermediateTarget, oZAppData::getAppData()->featureSettings()->textToolTextBlendInfo(),
          nullptr, mDummyMaskTarget, false, aspect, center(), scale(), imageVertices(), target,
          commandBuffer);
}
