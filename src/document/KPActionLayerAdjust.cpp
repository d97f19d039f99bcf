/*
 * Supplies the type, name and descriptions for an adjustment change, and makes the layer's
 * attributes take effect through the context's activateAdjustParams.
 */
#include "document/KPActionLayerAdjust.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"

KPActionLayerAdjust::KPActionLayerAdjust() : KPActionAttributesChange(kLayerAdjust, "Adjust") {}

KPActionLayerAdjust::KPActionLayerAdjust(const KPLayer& layer, std::optional<plat::Value> attributesOld,
                                         std::optional<plat::Value> attributesNew)
    : KPActionAttributesChange(kLayerAdjust, "Adjust", layer, std::move(attributesOld),
                               std::move(attributesNew)) {}

std::string KPActionLayerAdjust::getDetails() const {
  return fmt::format("Adjust layer : ID {}", layerID());
}

std::string KPActionLayerAdjust::getShortDescription() const {
  return fmt::format("ADJ : ID - {}", layerID());
}

// Only the layer is passed on, so the attributes to activate must already be set on it when this
// runs.
void KPActionLayerAdjust::applyAttributes(KPActionContext& context, KPLayer& layer) const {
  context.activateAdjustParams(layer);
}
