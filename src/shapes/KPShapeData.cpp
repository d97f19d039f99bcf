#include "shapes/KPShapeData.h"

#include "core/Atomic.h"
#include "document/KPLayer.h"
#include "platform/foundation/Log.h"

namespace {
Atomic<KPShapeData::LayerRenderer>& installedRenderer() {
  static Atomic<KPShapeData::LayerRenderer> renderer;
  return renderer;
}
}  // namespace

void KPShapeData::renderLayerShapeStandAlone(KPLayer& layer, bool standAlone) {
  if (!layer.hasShape()) return;
  const LayerRenderer renderer = installedRenderer().get();
  if (!renderer) {
    plat::logWarning("Layer {} has shape items but no shape renderer is installed; they stay undrawn",
                     layer.layerID());
    return;
  }
  renderer(layer, standAlone);
}

void KPShapeData::setLayerRenderer(LayerRenderer renderer) {
  installedRenderer().set(std::move(renderer));
}
