/*
 * Bakes filters, texts and shapes into a layer's pixels and records each commit in the history.
 * applyFilter draws first, then resets what the result has absorbed, writes the files and adds the
 * history step once the writes have succeeded. For a canvas-sized filter, a small preview run
 * finds the outline, from which the layer's new placement, the placement for the full run and the
 * size of the new image are derived. Old attributes, placements and items must be read before they
 * are replaced, as the history steps need both states.
 */
#include "features/KPFeatureApply.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <string>
#include <utility>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPActionShapeEdit.h"
#include "document/KPActionTextEdit.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPFilterProjector.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Invariant.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"

using plat::Point;
using plat::Rect;
using plat::Size;

namespace {

constexpr int kAlphaChannel = 8;

void drawItemsOnLayer(KPFeatureApply::Items kind, KPLayer& layer) {
  if (kind == KPFeatureApply::Items::Text) return KPTextData::drawTextItemsOnLayer(layer);
  KPShapeData::drawShapeItemsOnLayer(layer);
}

}  // namespace

bool KPFeatureApply::applyFilter(const std::shared_ptr<KPLayer>& layer,
                                 const std::shared_ptr<KPFilterProjector>& filter,
                                 const std::string& editName) {
  const auto data = oZAppData::getAppData();
  const auto stack = data->getLayerStack();
  const oZBlendInfo oldPlacement = layer->blendInfo();
  const Size canvas = stack->baseSize();
  oZBlendInfo newPlacement = oldPlacement;
  oZBlendInfo runPlacement = oZBlendInfoMakeDefault();
  std::shared_ptr<KPMetalImage> target = layer->image();
  std::shared_ptr<KPMetalImage> input;
  const bool canvasSized = filter->appliesOnBaseSizeImage();
  if (canvasSized) {
    // On a 1000 × 800 canvas an outline of (100, 200, 500, 400) gives the layer scale 0.5 × 0.5
    // and offset (0.4, 0.25). The filter runs with the crop (0.1, 0.25, 0.5, 0.5), and a layer
    // image of 2000 × 1500 gets a 2000 × 1600 target with the outline's aspect of 1.25.
    const Rect r = computeRectAfterApply(layer, filter, canvas);
    newPlacement = blendInfoForRectInRect(oldPlacement, r, Rect{0, 0, canvas.width, canvas.height});
    runPlacement = computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(canvas, oldPlacement,
                                                                         normalizeRectWithSize(r, canvas));
    const Size image = layer->image()->size();
    target = KPMetalImage::createWithSize(
        targetSizeForAspect(std::max(image.width, image.height), r.size.width / r.size.height));
    // Cleared first, so pixels the filter does not draw stay transparent.
    target->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 0xF);
    input = layer->image();
  } else {
    // Here the target is the layer's own image, so the filter reads a duplicate; otherwise it
    // would read pixels it is overwriting.
    input = layer->image()->createDuplicate();
  }
  filter->setApplying(true);
  filter->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
      input, runPlacement, target->size(), target->size(), Point{0, 0}, 1.0F, target);

  // Taken before the saved filter and the items are dropped: the history step needs the attributes
  // as they were.
  const plat::Value oldAttributes = layer->attributes();
  data->resetSavedFilter(*layer);
  KPLayerItemsOverlay::dropItems(*layer);
  layer->serializeAttributes();
  if (canvasSized) {
    layer->setBlendInfo(newPlacement);
    layer->updateTexture(target);
  }
  layer->setEditSequence(layer->editSequence() + 1);
  layer->disposeImageAndMask();
  // The image file is written while the GPU makes the smaller copies: both
  // only read the new image.
  auto imageWrite = std::async(std::launch::async, [layer] {
    const bool done = layer->serializeLayerImage();
    return std::pair{done, done ? std::string() : plat::AtomicFile::lastFailureOnThisThread()};
  });
  layer->drawCompletedOnLayer();
  layer->updateThumbnailImageAndWait(false);
  // Waits for the write to end, so nothing below runs while the image file is still being written.
  const auto [imageWritten, imageFailure] = imageWrite.get();
  bool maskWritten = true;
  if (filter->affectsAlpha()) {
    layer->setShadowSourceModified(true);
    // Written on the calling thread, which is why its failure text can be read directly further
    // down.
    maskWritten = layer->serializeLayerMask();
    data->resetMaskHistory();
  }
  // Built before the outcome is checked, since both branches use it: to take the apply back or to
  // record it.
  const auto step = std::make_shared<KPActionImageEditFilter>(*layer, oldAttributes, oldPlacement,
                                                              layer->blendInfo(), editName);
  const auto history = data->history();
  if (!imageWritten || !maskWritten) {
    // The layer must not be left naming files that are not there.
    const std::string reason = maskWritten ? imageFailure : plat::AtomicFile::lastFailureOnThisThread();
    if (history) {
      history->takeBackUnwrittenStep(step, reason);
    } else {
      plat::reportInvariant("KPFeatureApply::applyFilter", "no history to take back an unwritten apply");
    }
    return false;
  }
  // Reached after the image, and the mask if there is one to write, are on disk, so the stored
  // stack does not name files that failed.
  stack->serialize();
  if (history) history->addAction(step);
  data->markIfCurrentSesionNotInternal();
  return true;
}

void KPFeatureApply::commitItems(Items kind, const std::shared_ptr<KPLayer>& layer,
                                 const std::vector<plat::Value>& edited) {
  const auto data = oZAppData::getAppData();
  const bool text = kind == Items::Text;
  // Read before the setter below replaces it; the history step takes both the old and the new
  // items.
  const auto old = text ? layer->textData() : layer->shapeData();
  const plat::Value items(edited);
  text ? layer->setTextData(items) : layer->setShapeData(items);
  drawItemsOnLayer(kind, *layer);
  data->getLayerStack()->serialize();
  layer->drawCompletedOnLayer();
  layer->updateThumbnailImageAndWait(false);
  layer->setShadowSourceModified(true);
  data->resetMaskHistory();
  if (const auto history = data->history()) {
    if (text) {
      history->addAction(std::make_shared<KPActionTextEdit>(*layer, old, layer->textData()));
    } else {
      history->addAction(std::make_shared<KPActionShapeEdit>(*layer, old, layer->shapeData()));
    }
  }
  data->markIfCurrentSesionNotInternal();
}

void KPFeatureApply::restoreItems(Items kind, const std::shared_ptr<KPLayer>& layer) {
  // Reloading the stored pixels would lose the current alpha, so it is saved here and copied back
  // right after.
  const auto duplicate = layer->image()->createDuplicate();
  layer->deserializeLayerImageAndUpdate(false);
  layer->image()->copyChannelsChannelsWaitUntilCompleted(duplicate, kAlphaChannel, true);
  if (const auto saved = KPActiveFilter::initWithParams(layer->attributes());
      saved && saved->isFilterActive()) {
    // The filter writes into the layer's image and therefore reads from a duplicate.
    saved->filterImageOnTarget(layer->image()->createDuplicate(), layer->image());
    layer->drawCompletedOnLayer();
  }
  // Items come after the filter, which would otherwise process them too.
  drawItemsOnLayer(kind, *layer);
  layer->drawCompletedOnLayer();
}

// ---- Geometry of a canvas-sized result

Rect KPFeatureApply::computeRectAfterApply(const std::shared_ptr<KPLayer>& layer,
                                           const std::shared_ptr<KPFilterProjector>& filter, Size canvas) {
  const Size preview = oZUtility::getMaxSizeForMaxDimArbitrarySize(kPreviewMaxDim, canvas);
  const auto image = KPMetalImage::createWithSize(preview);
  filter->setApplying(true);
  filter->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
      layer->image(), layer->blendInfo(), preview, preview, Point{0, 0}, 1.0F, image);
  // The outline comes back as fractions of the preview. On a 4000 × 3000 canvas (0.25, 0.5, 0.1,
  // 0.2) becomes (1000, 1500, 400, 600).
  const Rect unit = oZUtility::getCropRectForMaskedImage(image);
  const Rect rect{unit.origin.x * canvas.width, unit.origin.y * canvas.height, unit.size.width * canvas.width,
                  unit.size.height * canvas.height};
  return atLeastOnePreviewPixel(rect, canvas, preview);
}

Rect KPFeatureApply::atLeastOnePreviewPixel(Rect rect, Size canvas, Size preview) {
  // A length that is already large enough leaves its origin alone too. On a canvas 4000 wide with
  // a preview of 1024 the minimum is 3.90625, so an empty outline at x = 3999 becomes 3.90625 wide
  // and moves back to 3996.09375. Capping the length at `limit` keeps the clamp's upper bound from
  // going below zero.
  const auto widen = [](double& origin, double& length, double minimum, double limit) {
    if (length >= minimum) return;
    length = std::min(minimum, limit);
    origin = std::clamp(origin, 0.0, limit - length);
  };
  widen(rect.origin.x, rect.size.width, std::max(1.0, canvas.width / std::max(preview.width, 1.0)),
        canvas.width);
  widen(rect.origin.y, rect.size.height, std::max(1.0, canvas.height / std::max(preview.height, 1.0)),
        canvas.height);
  return rect;
}

// A long side of 2000 with aspect 2.5 gives 2000 × 800, with aspect 0.5 it gives 1000 × 2000. At
// aspect 5000 the short side would round from 0.4 to 0, and the minimum makes it 1.
Size KPFeatureApply::targetSizeForAspect(double longSide, double aspect) {
  const double side = std::max(1.0, longSide);
  const double shorter = aspect > 1 ? side / aspect : aspect * side;
  return aspect > 1 ? Size{side, std::max(1.0, std::round(shorter))}
                    : Size{std::max(1.0, std::round(shorter)), side};
}

oZBlendInfo KPFeatureApply::blendInfoForRectInRect(const oZBlendInfo& base, Rect rect, Rect inRect) {
  const double W = inRect.size.width;
  const double H = inRect.size.height;
  oZBlendInfo info = base;
  info.scale = {rect.size.width / W, rect.size.height / H};
  // The offset is the free space to the right of and below the rectangle, as a fraction of the
  // outer size, not the distance from the top left.
  info.offset = {(W - rect.origin.x - rect.size.width) / W, (H - rect.origin.y - rect.size.height) / H};
  // The angle is dropped because the rotation is already drawn into the new pixels.
  info.angle = 0;
  return info;
}

Rect KPFeatureApply::normalizeRectWithSize(Rect rect, Size size) {
  return {rect.origin.x / size.width, rect.origin.y / size.height, rect.size.width / size.width,
          rect.size.height / size.height};
}

// Restates a placement on the whole canvas relative to the crop, given in fractions. With W = 1000
// and a crop of x 0.1 and width 0.5, the right margin mx is 400; a scale of 0.25 becomes 250 / 500
// = 0.5 and an offset of 0.5 becomes (500 − 400) / 500 = 0.2. The angle carries over, and a full
// crop gives the old placement back. The crop must not be empty, as its sides are divisors.
oZBlendInfo KPFeatureApply::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(Size size,
                                                                                  const oZBlendInfo& old,
                                                                                  Rect crop) {
  const double W = size.width;
  const double H = size.height;
  const double mx = static_cast<float>(W - W * crop.origin.x - W * crop.size.width);
  const double my = static_cast<float>(H - H * crop.origin.y - H * crop.size.height);
  oZBlendInfo q = old;
  q.scale = {W * old.scale.width / (W * crop.size.width), H * old.scale.height / (H * crop.size.height)};
  q.offset = {(W * old.offset.x - mx) / (W * crop.size.width),
              (H * old.offset.y - my) / (H * crop.size.height)};
  return q;
}
