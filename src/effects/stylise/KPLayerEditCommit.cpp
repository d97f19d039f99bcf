/*
 * Saves a finished pixel edit and records it as an undo step. The files are written first, the
 * step is built from the old and new state, and the stack and history follow only when both writes
 * succeeded.
 */
#include "effects/stylise/KPLayerEditCommit.h"

#include <memory>

#include "core/oZAppData.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/Log.h"

bool KPLayerEditCommit::commit(KPLayer& layer, const plat::Value& oldAttributes,
                               const oZBlendInfo& oldPlacement, const std::string& name) {
  const auto app = oZAppData::getAppData();
  app->resetSavedFilter(layer);
  KPLayerItemsOverlay::dropItems(layer);
  bool written = layer.serializeAttributes();
  layer.setEditSequence(layer.editSequence() + 1);
  layer.disposeImageAndMask();
  // The write stands left of the && so that it runs even when the attributes failed; either
  // failure leaves `written` false.
  written = layer.serializeLayerImage() && written;
  layer.drawCompletedOnLayer();
  layer.updateThumbnailImageAndWait(false);
  // Built before the result is tested, because taking back a failed edit needs the step too.
  const auto step =
      std::make_shared<KPActionImageEditFilter>(layer, oldAttributes, oldPlacement, layer.blendInfo(), name);
  const auto history = app->history();
  if (!written) {
    plat::logError("{}: the layer's files could not be written; the step is taken back", name);
    if (history) history->takeBackUnwrittenStep(step, name + " files not written");
    return false;
  }
  app->getLayerStack()->serialize();
  if (history) history->addAction(step);
  app->markIfCurrentSesionNotInternal();
  return true;
}
