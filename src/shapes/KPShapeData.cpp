#include "shapes/KPShapeData.h"

#include <cstdint>
#include <limits>

#include "core/Atomic.h"
#include "core/KPJSONItemReader.h"
#include "document/KPLayer.h"
#include "platform/foundation/Log.h"

namespace {
constexpr double kMaxScale = 1e4;
constexpr double kMaxWidth = 1e4;
constexpr int64_t kMaxShapeID = 65535;
constexpr double kLimit = KPJSONItemReader::kCoordinateLimit;

Atomic<KPShapeData::LayerRenderer>& installedRenderer() {
  static Atomic<KPShapeData::LayerRenderer> renderer;
  return renderer;
}

Atomic<KPShapeData::ItemDrawer>& installedDrawer() {
  static Atomic<KPShapeData::ItemDrawer> drawer;
  return drawer;
}
}  // namespace

bool KPShapeData::updateWithJSONData(const plat::Value& data) {
  KPJSONItemReader reader(data);
  reader.number("angle", -kLimit, kLimit);
  reader.pair("centerX");
  reader.boolean("fill");
  reader.number("opacity", 0, 1);
  reader.number("zoomOriginal", 0, kLimit);
  reader.pair("point1");
  reader.pair("point2");
  reader.number("shadowBlurRadius", 0, kMaxWidth);
  reader.color("shadowColor");
  reader.pair("shadowOffset");
  reader.number("shadowOpacity", 0, 1);
  reader.integer("shapeID", 0, kMaxShapeID);
  reader.pair("sizeX");
  reader.number("scale", 0, kMaxScale);
  reader.color("strokeColor");
  reader.number("strokeWidth", 0, kMaxWidth);
  reader.boolean("symmetry");
  reader.integer("vectorID", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  reader.number("zoom", 0, kLimit);
  auto checked = reader.take("shape");
  if (!checked) return false;
  data_ = std::move(*checked);
  return true;
}

double KPShapeData::scale() const {
  return data_["scale"].asDouble();
}

void KPShapeData::setScale(double scale) {
  data_["scale"] = scale;
}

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

void KPShapeData::applyShapeOnContextOnBuffer(const plat::Value& item,
                                              plat::graphics::GraphicsContext& context, bool onBuffer) {
  const ItemDrawer drawer = installedDrawer().get();
  if (!drawer) {
    plat::logWarning("No shape drawer is installed; a shape item stays undrawn");
    return;
  }
  drawer(item, context, onBuffer);
}

void KPShapeData::setItemDrawer(ItemDrawer drawer) {
  installedDrawer().set(std::move(drawer));
}
