/*
 * Connects the shared items edit to a layer's text data, supplying the setter and the render call.
 * Both constructors pass the same type code and descriptor, which must stay alike so that either
 * way of making the action gives the same kind.
 */
#include "document/KPActionTextEdit.h"

#include "document/KPActionContext.h"
#include "document/KPLayer.h"

namespace {

constexpr const char* kName = "Text edit";

}  // namespace

KPActionTextEdit::KPActionTextEdit() : KPActionItemsEdit(kTextEdit, kName, {kName, "TED", true}) {}

KPActionTextEdit::KPActionTextEdit(const KPLayer& layer, const std::optional<plat::Value>& oldTextData,
                                   const std::optional<plat::Value>& newTextData)
    : KPActionItemsEdit(kTextEdit, kName, {kName, "TED", true}, layer, oldTextData, newTextData) {}

void KPActionTextEdit::setItems(KPLayer& layer, std::optional<plat::Value> items) const {
  layer.setTextData(std::move(items));
}

void KPActionTextEdit::renderItems(KPActionContext& context, KPLayer& layer) const {
  context.renderLayerText(layer);
}
