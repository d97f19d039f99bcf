// A layer's texts: drawn over its image in memory, merged into its pixels.

#include "core/Atomic.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "text/KPTextData.h"

namespace {

// Function-local static: it is built on the first call, so a renderer can be installed from
// another file's static initialisation without depending on the order in which files are
// initialised.
Atomic<KPTextData::LayerRenderer>& installedRenderer() {
  static Atomic<KPTextData::LayerRenderer> renderer;
  return renderer;
}

Atomic<KPTextData::ItemDrawer>& installedDrawer() {
  static Atomic<KPTextData::ItemDrawer> drawer;
  return drawer;
}

}  // namespace

void KPTextData::drawTextItemsOnLayer(KPLayer& layer) {
  KPLayerItemsOverlay::drawItemsOnLayer(layer, KPLayerItemsOverlay::texts());
}

void KPTextData::renderLayerTextBuiltIn(KPLayer& layer, bool standAlone) {
  KPLayerItemsOverlay::renderItems(layer, KPLayerItemsOverlay::texts(), standAlone);
}

void KPTextData::mergeText(KPLayer& layer) {
  KPLayerItemsOverlay::mergeItems(layer, KPLayerItemsOverlay::texts(), KPLayerItemsOverlay::shapes(),
                                  L("Merge Text"));
}

// Hands mergeText over as the merge step, so the confirmed merge runs the same code as a direct
// one. The completion is moved on and must not be used here afterwards.
void KPTextData::confirmMergeText(std::function<void(int)> completion) {
  KPLayerItemsOverlay::confirmMerge(
      KPLayerItemsOverlay::texts(),
      {L("Merge Text"), L("This layer has text. Do you want to merge down the text?"), L("Delete the text")},
      &KPTextData::mergeText, std::move(completion));
}

// ---- hooks

void KPTextData::renderLayerTextStandAlone(KPLayer& layer, bool standAlone) {
  // A layer without text returns before the hook is read, so an installed renderer is not called
  // for it.
  if (!layer.hasText()) return;
  // Read once into a local, so the test and the call use the same renderer even if
  // setLayerRenderer runs in between.
  const LayerRenderer renderer = installedRenderer().get();
  if (renderer)
    renderer(layer, standAlone);
  else
    renderLayerTextBuiltIn(layer, standAlone);
}

void KPTextData::setLayerRenderer(LayerRenderer renderer) {
  installedRenderer().set(std::move(renderer));
}

void KPTextData::applyTextOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                            bool onBuffer) {
  const ItemDrawer drawer = installedDrawer().get();
  if (drawer)
    drawer(item, context, onBuffer);
  else
    drawItemBuiltIn(item, context, onBuffer);
}

void KPTextData::setItemDrawer(ItemDrawer drawer) {
  installedDrawer().set(std::move(drawer));
}

void KPTextData::drawItemBuiltIn(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                 bool onBuffer) {
  // An item that does not decode is logged and skipped, and the caller gets no error back.
  const auto text = fromData(item);
  if (!text) {
    plat::logWarning("A damaged text item stays undrawn");
    return;
  }
  // Passes the decoded text, not the raw item, which selects the other overload. The raw-item one
  // above would consult the hook again and could lead back here.
  applyTextOnContextOnBuffer(*text, context, onBuffer);
}
