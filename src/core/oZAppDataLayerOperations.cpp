// The layer operations of the layer menu and the placement computations that
// go with a change of the canvas or of a layer's image. Each operation
// writes through what it changed (layer files, then the stack) and records
// one action, so that it can be undone.

#include <cmath>
#include <memory>
#include <string>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPActionDeleteLayer.h"
#include "document/KPActionDuplicateLayer.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPActionMergeLayer.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/oZBlendInfoSnapShot.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPLayerProjector.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Log.h"

using plat::Point;
using plat::Rect;
using plat::Size;

namespace {

// Four x, y corner pairs running from -1 to 1 on both axes, so that a drawing covers its whole
// target.
constexpr KPLayerProjector::Quad kFullQuad{-1, -1, 1, -1, -1, 1, 1, 1};
constexpr float kRefitAspectTolerance = 0.05f;

// The edit itself has already been made when this runs. Without a history it therefore stands, and
// only the undo step is dropped, with a warning.
void record(const oZAppData& appData, std::shared_ptr<KPAction> action) {
  if (const auto history = appData.history()) {
    history->addAction(std::move(action));
  } else {
    plat::logWarning("No document history: \"{}\" cannot be undone", action->actionName());
  }
}

// A new image for the layer drops whatever mask steps were taken on it.
void resetMaskHistoryIfEditing(oZAppData& appData, const KPLayer& layer) {
  // Mask steps that belong to another layer are kept, since that layer's image does not change.
  const auto maskHistory = appData.maskHistory();
  if (maskHistory && maskHistory->editingMaskLayerID() == layer.layerID()) appData.resetMaskHistory();
}

// With live filters on, the saved filter is only drawn over the stored
// pixels; an operation that makes new pixels takes it into them first.
void bakeLiveSavedFilter(const oZAppData& appData, KPLayer& layer) {
  // Runs under the opposite condition to oZAppData::bakeSavedFilter(): with live filters off it
  // does nothing. The settings stay on the layer until commitNewLayerImage() resets them.
  if (!appData.enableActiveFilter() || !layer.image()) return;
  const auto filter = KPActiveFilter::initWithParams(layer.attributes());
  if (!filter || !filter->isFilterActive()) return;
  if (const auto source = layer.image()->createDuplicate())
    filter->filterImageOnTarget(source, layer.image());
}

// Guards the aspect divisions below. NaN already fails the comparisons with zero; the finite
// checks are there for infinity.
bool validSize(Size size) {
  return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
}

// The layer takes its new image and placement as its next version: files
// written under the raised edit sequence, the saved filter reset (it is in
// the pixels now), the action recorded with the attributes of before.
void commitNewLayerImage(oZAppData& appData, KPLayerStack& stack, const std::shared_ptr<KPLayer>& layer,
                         std::shared_ptr<KPMetalImage> image, const oZBlendInfo& placement,
                         const std::string& name) {
  // Copied before the new placement is set, because the recorded action needs both the old and the
  // new one.
  const oZBlendInfo oldPlacement = layer->blendInfo();
  layer->setBlendInfo(placement);
  layer->updateTexture(std::move(image));
  layer->updateThumbnailImageAndWait(true);
  layer->setEditSequence(layer->editSequence() + 1);
  // Its cast shadow was made from the old pixels at the old place.
  layer->setShadowSourceModified(true);
  layer->setShadowPositionModified(true);

  // Has to be taken before resetSavedFilter() rewrites the attributes, otherwise undo would bring
  // back a layer without its filter settings.
  const plat::Value attributesBefore = layer->attributes();
  appData.resetSavedFilter(*layer);
  layer->serializeAttributes();
  layer->disposeImageAndMask();
  layer->serializeLayerImage();
  layer->serializeLayerMask();
  record(appData,
         std::make_shared<KPActionImageEditFilter>(*layer, attributesBefore, oldPlacement, placement, name));
  stack.serialize();
}

}  // namespace

void oZAppData::deleteCurrentLayer() {
  const auto stack = getLayerStack();
  // The last remaining layer cannot be deleted, so a document that has layers keeps at least one.
  if (!stack || stack->numberOfLayers() < 2) return;
  const int index = stack->currentLayerIndex();
  // This pointer is still needed after removeLayer(), when the recorded action is built from the
  // layer.
  const auto layer = stack->layerAtIndex(index);
  if (!layer) return;
  oZBlendInfoSnapShot before;
  // One snapshot on each side of the removal gives the action the stack's blend info for both undo
  // and redo.
  before.takeSnapshot(*stack);
  stack->removeLayer(index);
  oZBlendInfoSnapShot after;
  after.takeSnapshot(*stack);
  record(*this, std::make_shared<KPActionDeleteLayer>(*layer, index, before, after));
  stack->serialize();
}

void oZAppData::mergeDownLayer() {
  const auto stack = getLayerStack();
  if (!stack) return;
  const int index = stack->currentLayerIndex();
  const auto top = stack->layerAtIndex(index);
  // For the lowest layer this asks for index -1 and relies on layerAtIndex() returning null, which
  // ends the merge before anything has changed.
  const auto bottom = stack->layerAtIndex(index - 1);
  if (!top || !bottom) return;
  const auto produced = stack->mergeDownLayer(index);
  if (!produced) return;
  // The merged layer's own files are written before the stack is saved with it. Both source layers
  // were fetched before the merge, as the action is built from them as well.
  produced->serialize();
  record(*this, std::make_shared<KPActionMergeLayer>(*bottom, *top, index, *produced));
  stack->serialize();
}

void oZAppData::duplicateCurrentLayer() {
  const auto stack = getLayerStack();
  if (!stack) return;
  const int index = stack->currentLayerIndex();
  const auto source = stack->layerAtIndex(index);
  const int copyIndex = stack->duplicateLayer(index);
  const auto copy = stack->layerAtIndex(copyIndex);
  // A duplication that produced no layer shows up here as a null copy, before the current index
  // moves or an action is recorded.
  if (!source || !copy) return;
  copy->serialize();
  stack->setCurrentLayerIndex(copyIndex);
  // The action is given only the two layer IDs, not the layers, so the copy's files are written
  // beforehand.
  record(*this, std::make_shared<KPActionDuplicateLayer>(source->layerID(), copy->layerID()));
  stack->serialize();
}

// Draws the layer at its present placement into a new image of canvas size, then gives it the
// default placement. It keeps its look on the canvas while its pixels now match the canvas size.
void oZAppData::scaleCurrentImageToBaseSize() {
  const auto stack = getLayerStack();
  const auto layer = stack ? stack->getCurrentLayer() : nullptr;
  if (!layer || !layer->image()) return;
  const Size canvas = stack->baseSize();
  if (!validSize(canvas)) return;
  resetMaskHistoryIfEditing(*this, *layer);
  auto image = KPMetalImage::createWithSize(canvas);
  if (!image || !image->texture()) {
    plat::logError("No image of {} x {} for \"Scale To Base\"", canvas.width, canvas.height);
    return;
  }
  // Baked only once the target image exists, so a failed allocation leaves the layer's pixels
  // untouched.
  bakeLiveSavedFilter(*this, *layer);
  // The opacity stays in the placement; drawn into the pixels as well, the
  // layer would fade twice.
  oZBlendInfo drawn = layer->blendInfo();
  drawn.alpha = 1;
  const Size size = image->size();
  KPLayerProjector().projctLayerWithBlendInfoBaseAspectAndVerticesOnTarget(
      layer, drawn, static_cast<float>(size.width / size.height), kFullQuad, image);

  // Scale, offset and angle are now part of the pixels and must not be applied again. Only opacity
  // and blend mode carry over.
  oZBlendInfo placement = oZBlendInfoMakeDefault();
  placement.alpha = layer->blendInfo().alpha;
  placement.blendMode = layer->blendInfo().blendMode;
  commitNewLayerImage(*this, *stack, layer, std::move(image), placement, "Scale To Base");
}

void oZAppData::cropCurrentLayerToMask() {
  const auto stack = getLayerStack();
  const auto layer = stack ? stack->getCurrentLayer() : nullptr;
  if (!layer || !layer->image()) return;
  resetMaskHistoryIfEditing(*this, *layer);
  // The rectangle is in fractions of the image. It is scaled to pixels for the cropper but stays
  // fractional for the placement: an origin of 0.25 and a width of 0.5 in an 800 pixel wide image
  // mean 400 pixels starting at 200.
  const Rect crop = oZUtility::getCropRectForMaskedImage(layer->image());
  bakeLiveSavedFilter(*this, *layer);
  const Size size = layer->image()->size();
  auto image = KPMetalImageCropper().cropImageWithCropRect(
      layer->image(), {crop.origin.x * size.width, crop.origin.y * size.height, crop.size.width * size.width,
                       crop.size.height * size.height});
  if (!image || !image->texture()) {
    plat::logError("The layer could not be cropped to its visible pixels");
    return;
  }
  // Worked out from the old placement, so it has to come before commitNewLayerImage() replaces
  // that.
  const oZBlendInfo placement =
      computeCroppedBlendInfoForCropRectWithInitialBlendInfo(crop, layer->blendInfo());
  commitNewLayerImage(*this, *stack, layer, std::move(image), placement, "Auto Crop");
}

// Fits the image inside the canvas without distortion and centres it, with scale and offset as
// fractions of the canvas. The result is written into the blendInfo argument as well as returned,
// and recomputeBlendInfo() uses only the argument. Opacity and blend mode are left as they were.
oZBlendInfo oZAppData::computeInitialBlendInfoForSizeBlendInfoWithBaseSize(Size size, oZBlendInfo& blendInfo,
                                                                           Size baseSize) const {
  blendInfo.scale = {1, 1};
  blendInfo.offset = {0, 0};
  const auto stack = getLayerStack();
  // With no layers yet, the image's own size stands in for the canvas. The aspects then match and
  // the image fills it at scale 1 and offset 0.
  if (!stack || stack->numberOfLayers() == 0) baseSize = size;
  if (!validSize(size) || !validSize(baseSize)) return blendInfo;
  const auto canvasAspect = static_cast<float>(baseSize.width / baseSize.height);
  const auto imageAspect = static_cast<float>(size.width / size.height);
  if (canvasAspect == imageAspect) return blendInfo;
  // The canvas is relatively wider, so height fills and width shrinks. A 400 x 400 image on a 1600
  // x 800 canvas is fitted to 800 wide: scale 0.5, and offset 0.25 on each side.
  if (canvasAspect > imageAspect) {
    const auto fitted = static_cast<float>(baseSize.height * imageAspect);
    blendInfo.scale = {static_cast<float>(fitted / baseSize.width), 1};
    blendInfo.offset = {(baseSize.width - fitted) * 0.5 / baseSize.width, 0};
  } else {
    // The mirrored case: a 1600 x 800 image on an 800 x 800 canvas is fitted to 400 high, giving a
    // vertical scale of 0.5 and offset of 0.25.
    const auto fitted = static_cast<float>(baseSize.width / imageAspect);
    blendInfo.scale = {1, static_cast<float>(fitted / baseSize.height)};
    blendInfo.offset = {0, (baseSize.height - fitted) * 0.5 / baseSize.height};
  }
  blendInfo.angle = 0;
  return blendInfo;
}

// Refits the layers after a canvas change and returns true only if that pass ran. Nothing is saved
// or recorded here, so that is left to the caller.
bool oZAppData::recomputeBlendInfo(Size previousSize) {
  const auto stack = getLayerStack();
  if (!stack || !stack->layerAtIndex(0)) return false;
  const Size canvas = stack->baseSize();
  if (canvas.width == previousSize.width && canvas.height == previousSize.height) return false;
  if (!validSize(canvas)) return false;
  // A previous size with a zero side has no aspect to compare, so the layers are refitted without
  // the tolerance test.
  if (previousSize.width != 0 && previousSize.height != 0) {
    const auto before = static_cast<float>(previousSize.width / previousSize.height);
    const auto now = static_cast<float>(canvas.width / canvas.height);
    if (std::fabs(before - now) < kRefitAspectTolerance) return false;
  }
  for (int i = 0; i < stack->numberOfLayers(); ++i) {
    const auto layer = stack->layerAtIndex(i);
    // Without an image there is no aspect to fit, so such a layer keeps its placement.
    if (!layer->image()) continue;
    oZBlendInfo placement = layer->blendInfo();
    computeInitialBlendInfoForSizeBlendInfoWithBaseSize(layer->image()->size(), placement, canvas);
    layer->setBlendInfo(placement);
  }
  return true;
}

// Finds the placement that leaves the cropped pixels where they already were on the canvas,
// including on a turned layer. The crop is in fractions of the layer's image.
oZBlendInfo oZAppData::computeCroppedBlendInfoForCropRectWithInitialBlendInfo(
    Rect cropRect, const oZBlendInfo& blendInfo) const {
  const auto stack = getLayerStack();
  if (!stack || stack->numberOfLayers() == 0) return blendInfo;
  const Size canvas = stack->baseSize();
  if (!validSize(canvas)) return blendInfo;
  const double width = canvas.width;
  const double height = canvas.height;
  // The layer's rectangle on the canvas, in pixels, and its centre.
  const double layerWidth = width * blendInfo.scale.width;
  const double layerHeight = height * blendInfo.scale.height;
  // Offsets count from the right and bottom edges. On a 1000 wide canvas, scale 0.5 and offset 0.1
  // put the left edge at 1000 - 500 - 100 = 400.
  const double left = width - layerWidth - width * blendInfo.offset.x;
  const double top = height - layerHeight - height * blendInfo.offset.y;
  const Point middle{left + layerWidth / 2, top + layerHeight / 2};
  // The crop on the canvas: its centre and far corner, turned with the layer.
  const double cropWidth = cropRect.size.width * layerWidth;
  const double cropHeight = cropRect.size.height * layerHeight;
  const Point cropOrigin{left + cropRect.origin.x * layerWidth, top + cropRect.origin.y * layerHeight};
  const Point cropCenter{cropOrigin.x + cropWidth / 2, cropOrigin.y + cropHeight / 2};
  const Point farCorner{cropOrigin.x + cropWidth, cropOrigin.y + cropHeight};
  // The layer turns about its own middle, but the cropped layer will turn about the crop's centre.
  // Both points are therefore turned with the layer first, and the corner is then turned back
  // about the new centre.
  const Point turnedCorner = oZUtility::rotatePointWithMidPointWithAngle(farCorner, middle, blendInfo.angle);
  const Point turnedCenter = oZUtility::rotatePointWithMidPointWithAngle(cropCenter, middle, blendInfo.angle);
  // Placements measure an unturned rectangle about its centre.
  const Point corner =
      oZUtility::rotatePointWithMidPointWithAngle(turnedCorner, turnedCenter, -blendInfo.angle);

  // Starting from a copy keeps angle, opacity and blend mode.
  oZBlendInfo cropped = blendInfo;
  cropped.scale = {cropWidth / width, cropHeight / height};
  // Continuing the 1000 wide example, unturned: a crop from 0.25 with width 0.5 spans 525 to 775,
  // so the scale becomes 0.25 and the offset (1000 - 775) / 1000 = 0.225.
  cropped.offset = {(width - corner.x) / width, (height - corner.y) / height};
  return cropped;
}
