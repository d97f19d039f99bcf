/*
 * Connects the shared items edit to a layer's shape data, supplying the setter and the render
 * call. Both constructors pass the same type code and descriptor, which must stay alike so that
 * either way of making the action gives the same kind.
 */
#include "document/KPActionShapeEdit.h"

#include "document/KPActionContext.h"
#include "document/KPLayer.h"

namespace {

constexpr const char* kName = "Shape edit";

}  // namespace

KPActionShapeEdit::KPActionShapeEdit() : KPActionItemsEdit(kShapeEdit, kName, {kName, "SED", false}) {}

KPActionShapeEdit::KPActionShapeEdit(const KPLayer& layer, const std::optional<plat::Value>& oldShapeData,
                                     const std::optional<plat::Value>& newShapeData)
    : KPActionItemsEdit(kShapeEdit, kName, {kName, "SED", false}, layer, oldShapeData, newShapeData) {}

void KPActionShapeEdit::setItems(KPLayer& layer, std::optional<plat::Value> items) const {
  layer.setShapeData(std::move(items));
}

void KPActionShapeEdit::renderItems(KPActionContext& context, KPLayer& layer) const {
  context.renderLayerShape(layer);
}
