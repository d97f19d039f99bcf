// What document actions and the history work on: the editor state as their
// KPActionContext.

#include <string>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Log.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"
#include "uikit/KPSaveFailureAlert.h"
#include "uikit/oZInfoView.h"

// A missing stack is no error here: an empty one is created and stored first, so the caller gets a
// usable reference. The operations that call getLayerStack() directly treat null as nothing to do
// instead.
KPLayerStack& oZAppData::layerStack() {
  auto stack = getLayerStack();
  if (!stack) {
    stack = std::make_shared<KPLayerStack>();
    setLayerStack(stack);
  }
  // The slot keeps the stack alive; actions run on the main thread, where
  // the stack is also replaced.
  return *stack;
}

void oZAppData::showMessage(const std::string& message) {
  oZInfoView::showMessage(message);
}

void oZAppData::showSaveFailure(const std::string& message) {
  KPSaveFailureAlert::show(message);
}

// The render request goes out even when no view controller is attached; only the layer list and
// step updates depend on one.
void oZAppData::refreshEditorView() {
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  canvas->setNeedsRender(true);
  if (const auto screen = canvas->viewController()) {
    screen->updateLayerStackView();
    screen->stepTakenBack();
  }
}

void oZAppData::resetMaskHistory() {
  if (const auto history = maskHistory()) history->resetHistory();
}

void oZAppData::resetZoomForCurrentLayer() {
  if (const auto screen = KPDataUIInterface::getDataUIInterface()->viewController()) {
    screen->resetZoomForCurrentLayer();
  }
}

// Returns true only when the layer's pixels were changed. It declines while live filters are
// enabled, the case bakeLiveSavedFilter() handles, and it leaves the saved settings in place, so
// resetSavedFilter() has to follow or the filter would still be on record for pixels that already
// contain it.
bool oZAppData::bakeSavedFilter(KPLayer& layer) {
  const auto filter = KPActiveFilter::initWithParams(layer.copyAttributes());
  if (!filter || !filter->isFilterActive() || enableActiveFilter()) return false;
  const auto image = layer.image();
  // The layer's own image is the render target, so the filter reads from a duplicate instead of
  // the pixels it is overwriting.
  const auto source = image ? image->createDuplicate() : nullptr;
  if (!source) {
    plat::logWarning("Layer {} has no image to bake its saved filter into", layer.layerID());
    return false;
  }
  filter->filterImageOnTarget(source, image);
  return true;
}

void oZAppData::resetSavedFilter(KPLayer& layer) {
  const auto filter = KPActiveFilter::initWithParams(layer.copyAttributes());
  if (!filter) return;
  filter->resetAllFilters();
  // The filter was built from a copy of the attributes, so the reset reaches the layer only
  // through this write. Without duplicated parameters the layer keeps its old attributes.
  if (auto params = filter->duplicateParams()) layer.setAttributes(std::move(*params));
}

void oZAppData::renderLayerText(KPLayer& layer) {
  KPTextData::renderLayerTextStandAlone(layer, false);
}

void oZAppData::renderLayerShape(KPLayer& layer) {
  KPShapeData::renderLayerShapeStandAlone(layer, false);
}

void oZAppData::activateAdjustParams(KPLayer& layer) {
  layer.activateAdjustParams();
}
