/*
 * Bakes a layer's saved colour filter into its pixels, takes it out again, resets its groups and
 * records its changes for undo. bake and bakeOn filter whatever pixels are in memory, so a second
 * bake without reloadUnfiltered in between would apply the filter twice. resetGroups and
 * recordChange deal with the layer's attributes and leave baking to the caller.
 */
#include "effects/stylise/KPSavedFilterSteps.h"

#include "core/oZAppData.h"
#include "document/KPActionFilter.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"

namespace {

constexpr int kAlphaChannel = 8;
// Stands for a missing category; resetGroups turns negative categories away first, so a caller's
// -1 cannot reset everything.
constexpr int kAllGroups = -1;

}  // namespace

bool KPSavedFilterSteps::isFilterable(const std::shared_ptr<KPLayer>& layer) {
  return layer && !layer->hasText() && !layer->isAdjustment();
}

void KPSavedFilterSteps::bake(const std::shared_ptr<KPLayer>& layer, bool wait) {
  if (!isFilterable(layer) || !layer->image()) return;
  const auto image = layer->image();
  // The layer's image is the target of the filter, so the source has to be a separate copy. If
  // none can be made, the image stays as it was and the layer is not told of new pixels.
  const auto copy = KPMetalImage::createWithSize(image->size());
  if (!copy) {
    plat::logError("No room to bake the filter of layer {}", layer->layerID());
    return;
  }
  copy->copyImageWaitUntilCompleted(image, wait);
  KPActiveFilterRecord::initWithLayer(layer)->filterImageOnTargetWaitForCompletion(copy, image, wait);
  layer->drawCompletedOnLayer();
}

void KPSavedFilterSteps::bakeOn(const std::shared_ptr<KPLayer>& layer, const plat::DispatchQueue& queue) {
  if (!isFilterable(layer) || !layer->image()) return;
  // The GPU work runs over what is taken here; the layer learns of its new
  // pixels on the main thread, where it is drawn.
  const auto image = layer->image();
  const auto filter = KPActiveFilterRecord::initWithLayer(layer);
  // Held weakly, so queued work does not keep a closed layer alive; the image is held strongly and
  // lasts until the work is done.
  const std::weak_ptr<KPLayer> weakLayer = layer;
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  queue.async([image, filter, weakLayer, geometry] {
    const auto copy = KPMetalImage::createWithSize(image->size());
    if (copy) {
      // Both GPU steps are waited for, so that the main thread hears of the pixels only once they
      // are finished.
      copy->copyImageWaitUntilCompleted(image, true);
      filter->filterImageOnTargetWaitForCompletion(copy, image, true);
    } else {
      plat::logError("No room to bake a layer's filter");
    }
    plat::DispatchQueue::main().async([weakLayer, geometry] {
      if (const auto baked = weakLayer.lock()) baked->drawCompletedOnLayer();
      if (geometry) geometry->setNeedsRender(true);
    });
  });
}

void KPSavedFilterSteps::reloadUnfiltered(const std::shared_ptr<KPLayer>& layer) {
  if (!isFilterable(layer) || !layer->image()) return;
  // Taken before the reload, which replaces the pixels in memory, so that their alpha can be put
  // back afterwards over the stored colour. Without a duplicate, the alpha that the reload left
  // stands.
  const auto current = layer->image()->createDuplicate();
  if (!layer->deserializeLayerImageAndUpdate(false))
    plat::logWarning("Layer {} has no stored pixels; the filter is shown over the pixels it has",
                     layer->layerID());
  if (current && layer->image())
    layer->image()->copyChannelsChannelsWaitUntilCompleted(current, kAlphaChannel, true);
  layer->drawCompletedOnLayer();
}

void KPSavedFilterSteps::resetGroups(const std::shared_ptr<KPLayer>& layer, std::optional<int> category) {
  if (!layer || (category && *category < 0)) return;
  const auto filter = KPActiveFilterRecord::initWithLayer(layer);
  switch (category.value_or(kAllGroups)) {
    case kAllGroups:
      filter->resetAllFilters();
      break;
    case 0:
      filter->resetBECFilter();
      break;
    case 1:
      filter->resetRGBFilter();
      break;
    case 2:
      filter->resetHSIFilter();
      filter->resetInvertFilter();
      break;
    case 3:
      filter->resetFxFilter();
      break;
    case 4:
      filter->resetBlurFilter();
      break;
    case 5:
      filter->resetCurveFilter();
      break;
    // A category above 5 resets nothing, yet the stack and the attributes are still saved below.
    default:
      break;
  }
  oZAppData::getAppData()->layerStack().serialize();
  layer->serializeAttributes();
}

bool KPSavedFilterSteps::recordChange(const std::shared_ptr<KPLayer>& layer, const plat::Value& before) {
  if (!layer) return false;
  // Filter records are compared, not the raw attributes, so a change to something other than the
  // filter adds no undo step.
  const auto old = KPActiveFilterRecord::initWithParams(before);
  if (old->areParamsEqual(KPActiveFilterRecord::initWithLayer(layer).get())) return false;
  const auto history = oZAppData::getAppData()->history();
  if (!history) {
    plat::logWarning("No document history: the filter change of layer {} cannot be undone", layer->layerID());
    // The filter change itself stays on the layer; false only says that no step was recorded.
    return false;
  }
  // The step holds both ends: the attributes handed in as `before` and a copy of the present ones.
  history->addAction(std::make_shared<KPActionFilter>(*layer, before, layer->copyAttributes()));
  return true;
}
