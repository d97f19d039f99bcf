// The steps both screens take to show the current session from its folder
// and the canvas helpers they share: what the zoom fits, the fit itself and
// the loupe's copy of the last picture.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPActionHistory.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "document/KPStoredLayerPixels.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPZoomInfoRecord.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskEditStep.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;

namespace {

// Smaller changes than these do not count as movement. From a scale of 1.0, 1.001 is ignored and
// 1.003 counts; an offset change of exactly 1 counts.
constexpr float kZoomStep = 0.002F;
constexpr double kOffsetStep = 1;

KPLayerStack& layers() {
  return oZAppData::getAppData()->layerStack();
}

void refresh(KPLayer& layer) {
  // Drawn first, so that the thumbnail is made from the finished picture.
  layer.drawCompletedOnLayer();
  layer.updateThumbnailImageAndWait(true);
}

std::vector<KPStoredLayerPixels> readStoredLayers(KPLayerStack& stack, int first, int end) {
  std::vector<std::optional<KPStoredLayerPixels::Files>> files;
  for (int index = first; index < end; ++index) {
    const auto layer = stack.layerAtIndex(index);
    const auto image = layer->getImagePathForRead();
    std::error_code error;
    if (image && std::filesystem::exists(*image, error)) {
      files.push_back(KPStoredLayerPixels::Files{*image, layer->getMaskPathForRead()});
    } else {
      // A layer without a readable file still gets an empty entry, because reloadLayer's caller
      // finds the result by position, index minus first.
      files.emplace_back();
    }
  }
  return KPStoredLayerPixels::readAll(files);
}

// The layer takes its stored pixels, then its saved filter, texts, shapes
// and adjustment; whether image and mask were both read.
bool reloadLayer(KPLayer& layer, const KPStoredLayerPixels& stored) {
  const auto data = oZAppData::getAppData();
  bool read = false;
  if (stored.pixels() && layer.adoptPixels(*stored.pixels())) {
    layer.updateThumbnailImageAndWait(true);
    // A picture whose mask was not found is still shown, but the layer counts as not fully read.
    read = stored.maskFound();
  } else {
    // Missing or unreadable: the layer's own reading makes the placeholder.
    read = layer.deserialize();
  }
  if (data->bakeSavedFilter(layer)) refresh(layer);
  if (layer.hasText()) {
    data->renderLayerText(layer);
    refresh(layer);
  }
  if (layer.hasShape()) {
    data->renderLayerShape(layer);
    refresh(layer);
  }
  if (layer.isAdjustment()) data->activateAdjustParams(layer);
  return read;
}

}  // namespace

// ---- The canvas

plat::Size KPCommonViewController::zoomContentSize() {
  const auto appData = oZAppData::getAppData();
  auto& stack = appData->layerStack();
  // In the single-layer view the zoom fits that layer's picture; without a layer or picture it
  // falls back to the stack's base size.
  if (appData->viewOnlyLayer()) {
    if (const auto layer = stack.getCurrentLayer(); layer && layer->image()) return layer->image()->size();
  }
  return stack.baseSize();
}

void KPCommonViewController::fitZoomToContent(oZVirtualScrollView& scrollView) {
  const auto m = KPDataUIInterface::getDataUIInterface()->margins();
  scrollView.resetZoomWithContentSizeAndMargins(zoomContentSize(), m[0], m[1], m[2], m[3]);
  // The fitted state is recorded too, so the next noteZoomStep measures movement from the fit and
  // not from the view before it.
  queueZoomState({scrollView.zoomScale(), scrollView.contentOffset()});
}

// Sets the latest state, which noteZoomStep compares against, and queues the same state; the two
// must stay together.
void KPCommonViewController::queueZoomState(const KPZoomInfoRecord& state) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  geometry->setZoomInfo(state);
  geometry->pushZoomInfo(state);
}

void KPCommonViewController::noteZoomStep(const oZVirtualScrollView& scrollView) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const KPZoomInfoRecord now{scrollView.zoomScale(), scrollView.contentOffset()};
  const KPZoomInfoRecord last = geometry->zoomInfo();
  const bool moved = std::fabs(now.zoomScale - last.zoomScale) > kZoomStep ||
                     std::fabs(now.contentOffset.x - last.contentOffset.x) >= kOffsetStep ||
                     std::fabs(now.contentOffset.y - last.contentOffset.y) >= kOffsetStep;
  // The last recorded state is left alone here, so slow movement adds up: steps of 0.001 in scale
  // pass the threshold after a few calls instead of being lost.
  if (!moved) return;
  queueZoomState(now);
  geometry->setIsZooming(true);
  geometry->setNeedsRender(true);
}

// Records the final state without a threshold, so the last small movement is kept, and asks for
// one more render with zooming switched off.
void KPCommonViewController::noteZoomEnd(const oZVirtualScrollView& scrollView) {
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  queueZoomState({scrollView.zoomScale(), scrollView.contentOffset()});
  geometry->setIsZooming(false);
  geometry->setNeedsRender(true);
}

void KPCommonViewController::cropPictureOnTarget(KPMetalImageCropper& cropper,
                                                 const std::shared_ptr<KPMetalImage>& picture,
                                                 const plat::Rect& rect,
                                                 const std::shared_ptr<KPMetalImage>& target) {
  const plat::Size size = picture->size();
  // The rect comes as fractions of the picture. For a picture of 2000 by 1000, an origin of 0.25,
  // 0.5 and a size of 0.1 by 0.1 become 500, 500 and 200 by 100 pixels.
  const plat::Rect pixels{rect.origin.x * size.width, rect.origin.y * size.height,
                          rect.size.width * size.width, rect.size.height * size.height};
  cropper.cropImageWithCropRectOnTarget(picture, pixels, target);
}

// ---- Reading the session

bool KPCommonViewController::makeLastSessionCurrent() {
  auto& store = KPSession::getSession();
  // Sessions written since the store last looked count too.
  store.refreshSessionsOrder();
  const auto last = store.lastActiveSession();
  const int index = last ? store.getSessionIndex(*last) : -1;
  // No last session, or one not in the store's order, leaves the current session unchanged.
  if (index < 0) return false;
  store.setCurrentSession(index);
  return true;
}

// The order is fixed: the stack must be read before its layers, and the history and masks before
// an unfinished mask edit can be completed, since that step uses all of them. The result is false
// when the stack file was damaged or a layer was not fully read, though everything readable is
// loaded.
bool KPCommonViewController::readCurrentSession() {
  const auto data = oZAppData::getAppData();
  data->setEnableActiveFilter(false);
  data->setDisplayLayerBorundary(true);
  KPIDManager::getIDManager().deserialize();
  auto& stack = data->layerStack();
  stack.deserialize();
  const bool whole = reloadLayers();
  reloadHistory();
  if (const auto masks = data->maskHistory()) {
    masks->deserialize();
    masks->deserializeStartMask();
  }
  data->deserializeAppData();
  finishUnfinishedMaskEdit();
  // A stack left without layers opens as an empty document, without a
  // current layer.
  if (stack.numberOfLayers() > 0) stack.setCurrentLayerIndex(stack.numberOfLayers() - 1);
  return whole;
}

// A damaged layer does not stop the loop, it only makes the result false. Ten layers with a batch
// of 4 are read as 0 to 3, 4 to 7 and 8 to 9.
bool KPCommonViewController::reloadLayers() {
  auto& stack = layers();
  bool whole = !stack.stackFileWasDamaged();
  const int count = stack.numberOfLayers();
  const int batch = static_cast<int>(KPStoredLayerPixels::batchFor(oZCommon::getMaxSupportedGPUDim()));
  // The files of a batch are decoded together; each layer then takes its
  // pixels and the steps after it in stack order.
  for (int first = 0; first < count; first += batch) {
    const int end = std::min(count, first + batch);
    // Declared inside the loop, so the batch's results are released before the next files are
    // decoded.
    const auto stored = readStoredLayers(stack, first, end);
    for (int index = first; index < end; ++index) {
      if (!reloadLayer(*stack.layerAtIndex(index), stored[size_t(index - first)])) whole = false;
    }
  }
  return whole;
}

void KPCommonViewController::reloadHistory() {
  const auto history = oZAppData::getAppData()->history();
  // A history that cannot be read starts again with a single load action.
  if (history && !history->deserialize()) history->addAction(std::make_shared<KPActionLoadVdl>());
}

// Completes a mask edit that was still open when the session was last stored. It reloads the edit,
// merges texts and shapes where needed, writes the layer and stack, and adds the edit to the
// action history as if it had ended normally.
void KPCommonViewController::finishUnfinishedMaskEdit() {
  const auto masks = oZAppData::getAppData()->maskHistory();
  if (!masks) return;
  auto& stack = layers();
  const int index =
      masks->editingMaskLayerID() >= 0 ? stack.layerIndexForLayerID(masks->editingMaskLayerID()) : -1;
  // With the layer gone or no undo step recorded there is nothing to complete, and the leftover
  // mask history is dropped.
  if (index < 0 || masks->numberOfUndo() < 1) {
    masks->resetHistory();
    return;
  }
  stack.setCurrentLayerIndex(index);
  const auto layer = stack.layerAtIndex(index);
  oZMaskTool().reloadSession();
  refresh(*layer);
  const bool merged = mergeTextsAndShapesKeepingMask(*layer);
  if (merged) refresh(*layer);
  // Copied before the items are dropped, so the history action carries the attributes from before
  // that change.
  const plat::Value oldAttributes = layer->attributes();
  KPLayerItemsOverlay::dropItems(*layer);
  layer->setEditSequence(layer->editSequence() + 1);
  layer->disposeImageAndMask();
  // Merging changes the picture as well, so the whole layer is written; otherwise the mask alone
  // is enough.
  if (merged) {
    layer->serialize();
  } else {
    layer->serializeLayerMask();
  }
  stack.serialize();
  // The recorded edit is given up only after the layer and the stack have been written.
  masks->resetHistory();
  if (const auto history = oZAppData::getAppData()->history())
    history->addAction(editMaskAction(*layer, oldAttributes, merged));
}

void KPCommonViewController::handPictureToVideoEditor() {
  const auto data = oZAppData::getAppData();
  // The picture has to be sent while the project is still loaded; unloading and unsetting the
  // session follow.
  data->sendImageToVideoEditorAsSession(false);
  data->unloadCurrentProject();
  KPSession::getSession().unsetSession();
}

void KPCommonViewController::reportCorruptedProject(ui::ViewController& presenter) {
  plat::Analytics::logEvent("corrupted_project");
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Corrupted project"), L("The project is corrupted. It has been loaded only partially."),
      ui::AlertControllerStyle::Alert);
  alert->addAction(
      ui::AlertAction::actionWithTitleStyleHandler(L("Okay"), ui::AlertActionStyle::Default, {}));
  presenter.presentViewControllerAnimatedCompletion(alert, true);
}

// ---- The first start

void KPCommonViewController::coverFirstStart() {
  // Both calls run later in one main-queue block, so the cover is not up yet when this returns.
  // uncoverFirstStart acts at once and has to come after that block has run.
  plat::DispatchQueue::main().async([] {
    oZAppCoverView::freezeUIWithColor(plat::graphics::Color::black());
    oZAppCoverView::doCoverAppWithMessage(L("Loading..."));
  });
}

void KPCommonViewController::uncoverFirstStart() {
  oZAppCoverView::unfreezeUI();
  oZAppCoverView::uncover();
}
