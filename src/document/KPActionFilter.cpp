/*
 * Specialises the attribute change for the colour filter: it supplies the type, the log texts and
 * the step that renders the filter into the layer's image.
 */
#include "document/KPActionFilter.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"

KPActionFilter::KPActionFilter() : KPActionAttributesChange(kFilter, "Filter") {}

KPActionFilter::KPActionFilter(const KPLayer& layer, std::optional<plat::Value> attributesOld,
                               std::optional<plat::Value> attributesNew)
    : KPActionAttributesChange(kFilter, "Filter", layer, std::move(attributesOld), std::move(attributesNew)) {
}

std::string KPActionFilter::getDetails() const {
  return fmt::format("Filter layer : ID {}", layerID());
}

std::string KPActionFilter::getShortDescription() const {
  return fmt::format("FLT : ID - {}", layerID());
}

// The layer's image stays as it is when its filter is inactive or live filters are on.
void KPActionFilter::applyAttributes(KPActionContext& context, KPLayer& layer) const {
  context.bakeSavedFilter(layer);
}
