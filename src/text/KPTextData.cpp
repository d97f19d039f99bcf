#include "text/KPTextData.h"

#include <cstdint>

#include "core/Atomic.h"
#include "core/KPJSONItemReader.h"
#include "document/KPLayer.h"
#include "platform/foundation/Log.h"

namespace {
constexpr std::size_t kMaxTextBytes = 64 * 1024;
constexpr std::size_t kMaxFontNameBytes = 256;
constexpr std::size_t kMaxAlignmentBytes = 16;
constexpr double kMaxScale = 1e4;
constexpr double kMaxWidth = 1e4;
constexpr int64_t kMaxTextureIndex = 65535;
constexpr double kLimit = KPJSONItemReader::kCoordinateLimit;

Atomic<KPTextData::LayerRenderer>& installedRenderer() {
  static Atomic<KPTextData::LayerRenderer> renderer;
  return renderer;
}

Atomic<KPTextData::ItemDrawer>& installedDrawer() {
  static Atomic<KPTextData::ItemDrawer> drawer;
  return drawer;
}
}  // namespace

bool KPTextData::updateWithJSONData(const plat::Value& data) {
  KPJSONItemReader reader(data);
  reader.string("text", kMaxTextBytes);
  reader.string("font", kMaxFontNameBytes);
  reader.number("scale", 0, kMaxScale);
  reader.pair("center");
  reader.number("angle", -kLimit, kLimit);
  reader.color("textColor");
  reader.integer("textureIndex", 0, kMaxTextureIndex);
  reader.string("alignment", kMaxAlignmentBytes);
  reader.number("spaceX", -kLimit, kLimit);
  reader.number("spaceY", -kLimit, kLimit);
  reader.color("shadowColor");
  reader.number("shadowOpacity", 0, 1);
  reader.pair("shadowOffset");
  reader.number("shadowBlur", 0, kMaxWidth);
  reader.number("curvature", -kLimit, kLimit);
  reader.number("outlineWidth", 0, kMaxWidth);
  reader.color("outlineColor");
  auto checked = reader.take("text");
  if (!checked) return false;
  data_ = std::move(*checked);
  return true;
}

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

void KPTextData::applyTextOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                            bool onBuffer) {
  const ItemDrawer drawer = installedDrawer().get();
  if (!drawer) {
    plat::logWarning("No text drawer is installed; a text item stays undrawn");
    return;
  }
  drawer(item, context, onBuffer);
}

void KPTextData::setItemDrawer(ItemDrawer drawer) {
  installedDrawer().set(std::move(drawer));
}
