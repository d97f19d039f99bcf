// Merging and flattening with the stack's own blend passes: one command
// buffer per call, finished before the call returns, so that the passes made
// for the call may go with it.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPBlendFilterProjector.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPCheckboardProjector.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPLayerProjector.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"

namespace {

// One value for the channels argument of every fill in this document, so the mask, the transparent
// start and the black background are all filled in the same way.
constexpr int kAllChannels = 15;
constexpr int kMaskSide = 16;
constexpr int kPremultipliedPaste = 2;
constexpr KPBlendProjector::Quad kFullQuad = KPBlendProjector::kFullTargetCorners;
constexpr plat::Point kCanvasCenter{0.5, 0.5};
constexpr plat::Size kCanvasScale{1, 1};

// The canvas-covering placement a shadow image is drawn with.
oZBlendInfo shadowPlacement(const KPLayer& layer) {
  // The shadow image is already rendered for the whole canvas, so the default placement fits it
  // and only the opacity differs. Opacity is stored from 0 to 255: 255 gives 1.0 and 51 gives 0.2.
  // The parameters are read without a check, so call this only for a layer whose shadow refresh
  // returned true.
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.alpha = static_cast<float>(layer.shadowParams()->alpha()) / 255.0f;
  return info;
}

bool liveFiltersOn() {
  return KPCompositorEnvironment::current()->enableActiveFilter();
}

// Width over height, so 1920 by 1080 gives about 1.78. Both callers have refused a canvas with a
// side below 1 before they divide here.
float aspectOf(plat::Size size) {
  return static_cast<float>(size.width / size.height);
}

// Draws `image` (or `layer` through its saved filter) over `onImage` into
// `target`, unmasked, with the canvas-space quad. The blend projector takes
// no mask for that (and so reads none); the filter projector takes the
// all-passing one.
struct CanvasBlend {
  // Borrowed, not owned: the projector must be declared before this object and outlive the GPU
  // work encoded through it.
  KPBlendProjector& blender;
  std::shared_ptr<KPMetalImage> mask;
  // The aspect of the canvas, not of the target. A scaled-down target has rounded sides, so its
  // own ratio can differ slightly from the one the placements are relative to.
  float aspect;
  std::shared_ptr<plat::gpu::CommandBuffer> commandBuffer;

  // Only encodes, and nothing runs before finish(). Flattening passes the same image as `onImage`
  // and `target`, while merging reads from a separate copy.
  void image(const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
             const oZBlendInfo& info, const std::shared_ptr<KPLayerAdjust>& adjust,
             const std::shared_ptr<KPMetalImage>& target) const {
    blender
        .projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
            image, onImage, info, adjust, nullptr, false, aspect, kCanvasCenter, kCanvasScale, kFullQuad,
            target, commandBuffer);
  }

  // Takes the layer itself instead of a picture and an adjustment, so a caller has no adjustment
  // to pass on this path.
  void throughSavedFilter(KPBlendFilterProjector& filterBlender, const std::shared_ptr<KPLayer>& layer,
                          const std::shared_ptr<KPMetalImage>& onImage, const oZBlendInfo& info,
                          const std::shared_ptr<KPMetalImage>& target) const {
    filterBlender
        .projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
            layer, onImage, info, mask, false, aspect, kCanvasCenter, kCanvasScale, kFullQuad, target,
            commandBuffer);
  }
};

// Waiting matters as much as committing: the projectors are locals of the calling method and must
// not be destroyed while the GPU still runs their passes.
void finish(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

}  // namespace

// Made on first use and then kept. A failure is not remembered, so the next call tries again. The
// fill is not waited for, which is why callers ask for the mask before they commit the commands
// that read it.
std::shared_ptr<KPMetalImage> KPLayerStack::dummyMaskTarget() {
  if (!mDummyMaskTarget) {
    auto mask = KPMetalImage::createWithSize({kMaskSide, kMaskSide});
    if (!mask || !mask->texture()) return nullptr;
    mask->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 1, kAllChannels, false);
    mDummyMaskTarget = std::move(mask);
  }
  return mDummyMaskTarget;
}

// The stack is edited only after the merged picture exists and is wrapped in a layer, so each
// early return leaves the layers and the current index as they were.
std::shared_ptr<KPLayer> KPLayerStack::mergeDownLayer(int index) {
  const auto top = layerAtIndex(index);
  const auto bottom = layerAtIndex(index - 1);
  if (index < 1 || !top || !bottom) return nullptr;
  const auto merged = mergedImageOfLayers(*bottom, top);
  auto produced = merged ? KPLayer::initWithTexture(merged) : nullptr;
  if (!produced) {
    plat::logError("Layers {} and {} could not be merged", top->layerID(), bottom->layerID());
    return nullptr;
  }
  produced->setBlendInfo(oZBlendInfoMakeDefault());
  // The bottom layer's own shadow is not drawn into the merged pixels. Handing its parameters on
  // lets it be cast again from the merged layer instead of being lost or doubled.
  produced->setShadowParams(bottom->shadowParams());

  // With index 3 in a stack of five, layers 2 and 3 go and the new one takes place 2, leaving
  // four. A current index of 4 then becomes 3, 3 and 2 both become 2, and 1 stays.
  const auto first = mLayers.begin() + (index - 1);
  mLayers.erase(first, first + 2);
  mLayers.insert(mLayers.begin() + (index - 1), produced);
  // The current layer stays current; when it was one of the pair, the merged
  // layer takes its place.
  if (currentLayerIndex_ >= index - 1) currentLayerIndex_ = std::max(index - 1, currentLayerIndex_ - 1);
  return produced;
}

// The bottom layer at its placement and opacity, then the top layer's shadow
// and the top layer itself blended over it in merge mode, at the canvas size.
std::shared_ptr<KPMetalImage> KPLayerStack::mergedImageOfLayers(const KPLayer& bottom,
                                                                const std::shared_ptr<KPLayer>& top) {
  const plat::Size canvas = baseSize();
  if (canvas.width < 1 || canvas.height < 1 || !bottom.image() || !top->image()) return nullptr;
  // No command buffer is passed, so any shadow render is committed on the stack's own one, ahead
  // of the merge that samples the result.
  const bool withShadow = refreshShadowImageForLayer(top);
  const auto context = KPMetalContext::defaultContext();
  auto target = KPMetalImage::createWithSize(canvas);
  auto below = KPMetalImage::createWithSize(canvas);
  const auto mask = dummyMaskTarget();
  const auto commandBuffer = context->newCommandBuffer();
  if (!target->texture() || !below->texture() || !mask || !commandBuffer) return nullptr;
  commandBuffer->setLabel("MergeDown");

  const float aspect = aspectOf(canvas);
  oZBlendInfo bottomInfo = bottom.blendInfo();
  // Changed on a copy. Nothing lies beneath the bottom layer in this picture, so its own mode
  // would have nothing to work on.
  bottomInfo.blendMode = oZBlendModeNormal;
  KPLayerProjector projector(context);
  projector.projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
      bottom.image(), bottomInfo, aspect, kFullQuad, target, commandBuffer);
  // The blends read `below` and write `target`, so `below` has to be brought up to date after each
  // pass that another one builds on.
  below->copyImageCommandBuffer(target, commandBuffer);

  KPBlendProjector blender(context);
  blender.setDrawInverted(true);
  blender.setUseForMerge(true);
  blender.setClearBeforeBlend(false);
  const CanvasBlend blend{blender, mask, aspect, commandBuffer};
  if (withShadow) {
    blend.image(top->shadowImage(), below, shadowPlacement(*top), nullptr, target);
    // Without this second copy the top layer would be blended over a picture that still lacks its
    // shadow.
    below->copyImageCommandBuffer(target, commandBuffer);
  }
  KPBlendFilterProjector filterBlender(context);
  filterBlender.setDrawInverted(true);
  // With live filters on, the top layer goes through its saved filter whether or not it is the
  // current layer. Otherwise its edited image is drawn with its adjustment. Both ways keep its own
  // placement, opacity and blend mode.
  if (liveFiltersOn()) {
    blend.throughSavedFilter(filterBlender, top, below, top->blendInfo(), target);
  } else {
    blend.image(top->editedImage(), below, top->blendInfo(), KPLayerAdjust::adjustmentForLayer(*top), target);
  }
  finish(commandBuffer);
  return target;
}

std::shared_ptr<KPMetalImage> KPLayerStack::getFlattenImageOfSizeIsBlackBackground(int longestSide,
                                                                                   bool isBlackBackground) {
  if (mLayers.empty() || longestSide < 1) return nullptr;
  const plat::Size canvas = baseSize();
  if (canvas.width < 1 || canvas.height < 1) return nullptr;
  const plat::Size fitted = oZUtility::getMaxSizeForMaxDimArbitrarySize(longestSide, canvas);
  // A 4000 by 3000 canvas fitted to 1000 gives 1000 by 750. A very thin one, 4000 by 3 fitted to
  // 100, would round to a height of 0, so each side is raised to at least 1.
  const plat::Size size{std::max(1.0, std::round(fitted.width)), std::max(1.0, std::round(fitted.height))};

  // Shadows are brought up to date on their own command buffers, which the
  // queue runs before this call's.
  std::vector<bool> shadowed(mLayers.size(), false);
  // A hidden layer is not refreshed at all, so its shadow marks stay set until it is shown again.
  // The flags use the layer's index, and the drawing loop below relies on that.
  for (size_t i = 0; i < mLayers.size(); ++i)
    shadowed[i] = !mLayers[i]->hidden() && refreshShadowImageForLayer(mLayers[i]);

  const auto context = KPMetalContext::defaultContext();
  auto flat = KPMetalImage::createWithSize(size);
  auto result = KPMetalImage::createWithSize(size);
  const auto mask = dummyMaskTarget();
  const auto commandBuffer = context->newCommandBuffer();
  if (!flat->texture() || !result->texture() || !mask || !commandBuffer) {
    plat::logError("The document could not be flattened at {} x {}", size.width, size.height);
    return nullptr;
  }
  commandBuffer->setLabel("FlattenStack");
  // Layers gather on full transparency and the background is added only at the end, so blend modes
  // never mix with the black or the checkerboard.
  flat->fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(0, 0, 0, 0, kAllChannels, commandBuffer);

  KPBlendProjector blender(context);
  blender.setDrawInverted(true);
  KPBlendFilterProjector filterBlender(context);
  filterBlender.setDrawInverted(true);
  const CanvasBlend blend{blender, mask, aspectOf(canvas), commandBuffer};
  // Read once, so that a switch changed meanwhile cannot treat layers of one picture differently.
  const bool liveFilters = liveFiltersOn();
  for (int i = 0; i < numberOfLayers(); ++i) {
    const auto& layer = mLayers[static_cast<size_t>(i)];
    // A layer without an image is left out together with its shadow, even when that shadow was
    // refreshed above.
    if (layer->hidden() || !layer->image()) continue;
    const auto adjust = KPLayerAdjust::adjustmentForLayer(*layer);
    // At the bottom an adjustment has nothing to adjust; only a picture of
    // its own is drawn.
    if (i == 0 && adjust && !adjust->standalone()) continue;
    oZBlendInfo info = layer->blendInfo();
    // Bottom means index 0, not the lowest visible layer: when layer 0 is hidden, layer 1 still
    // keeps its own blend mode.
    if (i == 0) info.blendMode = oZBlendModeNormal;
    if (shadowed[static_cast<size_t>(i)])
      blend.image(layer->shadowImage(), flat, shadowPlacement(*layer), nullptr, flat);
    // Only the current layer takes the live filter path; the others are drawn from their edited
    // image.
    if (i == currentLayerIndex_ && liveFilters) {
      blend.throughSavedFilter(filterBlender, layer, flat, info, flat);
    } else {
      blend.image(layer->editedImage(), flat, info, adjust, flat);
    }
  }

  // Declared outside the branch that uses it, so that it lives until finish() has waited for its
  // pass.
  KPCheckboardProjector checkerboard(context);
  if (isBlackBackground) {
    result->fillWithColorRedGreenBlueAlphaChannelsCommandBuffer(0, 0, 0, 1, kAllChannels, commandBuffer);
  } else {
    checkerboard.projectCheckboardOnWithVerticesCommandBuffer(result, kFullQuad, commandBuffer);
  }
  // The gathered layers go over the background, which shows through wherever they are transparent.
  result->pasteImageBlendModeCommandBuffer(flat, kPremultipliedPaste, commandBuffer);
  finish(commandBuffer);
  return result;
}
