// A layer's shapes: drawn over its image in memory, merged into its pixels.

#include "core/Atomic.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainter.h"
#include "text/KPTextData.h"

namespace {

// The static is built on first use, so a hook set while other static objects are still being
// constructed finds its holder ready. An empty function here means the built-in renderer.
Atomic<KPShapeData::LayerRenderer>& installedRenderer() {
  static Atomic<KPShapeData::LayerRenderer> renderer;
  return renderer;
}

Atomic<KPShapeData::ItemDrawer>& installedDrawer() {
  static Atomic<KPShapeData::ItemDrawer> drawer;
  return drawer;
}

}  // namespace

// KPLayerItemsOverlay does the drawing for shapes and texts alike; the shapes() argument picks the
// kind.
void KPShapeData::drawShapeItemsOnLayer(KPLayer& layer) {
  KPLayerItemsOverlay::drawItemsOnLayer(layer, KPLayerItemsOverlay::shapes());
}

void KPShapeData::renderLayerShapeBuiltIn(KPLayer& layer, bool standAlone) {
  KPLayerItemsOverlay::renderItems(layer, KPLayerItemsOverlay::shapes(), standAlone);
}

void KPShapeData::mergeShape(KPLayer& layer) {
  // The order of the two kinds matters: the first is merged into the pixels, the second is kept.
  // Swapped, the layer's texts would be merged instead.
  KPLayerItemsOverlay::mergeItems(layer, KPLayerItemsOverlay::shapes(), KPLayerItemsOverlay::texts(),
                                  L("Merge Shape"));
}

void KPShapeData::confirmMergeShape(std::function<void(int)> completion) {
  KPLayerItemsOverlay::confirmMerge(
      KPLayerItemsOverlay::shapes(),
      {L("Merge Shape"), L("This layer has shapes. Do you want to merge down the shapes?"),
       L("Delete the shapes")},
      &KPShapeData::mergeShape, std::move(completion));
}

void KPShapeData::applyShapeOnContextOnBuffer(const KPShapeData& shape,
                                              plat::graphics::GraphicsContext& context, bool onBuffer) {
  applyShapeOnContextBlendInfoOnBuffer(shape, context, oZBlendInfoMakeDefault(), onBuffer);
}

void KPShapeData::applyShapeOnContextBlendInfoOnBuffer(const KPShapeData& shape,
                                                       plat::graphics::GraphicsContext& context,
                                                       const oZBlendInfo&, bool) {
  // The painters work from the size in pixels, which only a BitmapContext reports here. The
  // pointer form of the cast gives null for another context instead of throwing.
  const auto* bitmap = dynamic_cast<const plat::graphics::BitmapContext*>(&context);
  if (!bitmap) {
    plat::logError("A shape is drawn on a context that is no bitmap; it stays undrawn");
    return;
  }
  KPShapePainter::applyShapeDataOnContextOfSize(shape, context,
                                                {double(bitmap->width()), double(bitmap->height())});
}

// ---- hooks

void KPShapeData::renderLayerShapeStandAlone(KPLayer& layer, bool standAlone) {
  // This test comes before the hook, so an installed renderer is not called for a layer without
  // shapes either.
  if (!layer.hasShape()) return;
  // The function is copied out first, so the call runs on this copy even if setLayerRenderer()
  // replaces the hook meanwhile.
  const LayerRenderer renderer = installedRenderer().get();
  if (renderer)
    renderer(layer, standAlone);
  else
    renderLayerShapeBuiltIn(layer, standAlone);
}

void KPShapeData::setLayerRenderer(LayerRenderer renderer) {
  installedRenderer().set(std::move(renderer));
}

void KPShapeData::applyShapeOnContextOnBuffer(const plat::Value& item,
                                              plat::graphics::GraphicsContext& context, bool onBuffer) {
  const ItemDrawer drawer = installedDrawer().get();
  if (drawer)
    drawer(item, context, onBuffer);
  else
    drawItemBuiltIn(item, context, onBuffer);
}

void KPShapeData::setItemDrawer(ItemDrawer drawer) {
  installedDrawer().set(std::move(drawer));
}

void KPShapeData::drawItemBuiltIn(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                  bool onBuffer) {
  const auto shape = fromData(item);
  if (!shape) {
    plat::logWarning("A damaged shape item stays undrawn");
    return;
  }
  // The argument is a KPShapeData, which picks the overload that paints. Passing the JSON item on
  // would go through the hook again and, with no drawer installed, come back here without end.
  applyShapeOnContextOnBuffer(*shape, context, onBuffer);
}
