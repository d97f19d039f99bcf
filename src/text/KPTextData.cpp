#include "text/KPTextData.h"

#include "core/Atomic.h"
#include "document/KPLayer.h"
#include "platform/foundation/Log.h"

namespace {
Atomic<KPTextData::LayerRenderer>& installedRenderer() {
  static Atomic<KPTextData::LayerRenderer> renderer;
  return renderer;
}
}  // namespace

void KPTextData::renderLayerTextStandAlone(KPLayer& layer, bool standAlone) {
  if (!layer.hasText()) return;
  const LayerRenderer renderer = installedRenderer().get();
  if (!renderer) {
    plat::logWarning("Layer {} has text items but no text renderer is installed; they stay undrawn",
                     layer.layerID());
    return;
  }
  renderer(layer, standAlone);
}

void KPTextData::setLayerRenderer(LayerRenderer renderer) {
  installedRenderer().set(std::move(renderer));
}
