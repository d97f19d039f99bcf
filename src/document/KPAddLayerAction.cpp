/*
 * Takes an added layer off the stack and rebuilds it from its files at edit sequence 0. The action
 * keeps only the layer's ID, its placement and an optional text description, so redo depends on
 * those files still being there until dispose deletes them.
 */
#include "document/KPAddLayerAction.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPAddLayerAction::KPAddLayerAction() : KPAction(kAddLayer, "Layer add") {}

// The text description is not taken from the layer; it stays absent until setTextData is called.
KPAddLayerAction::KPAddLayerAction(const KPLayer& layer) : KPAddLayerAction() {
  layerID_ = layer.layerID();
  blendInfo_ = layer.blendInfo();
}

int32_t KPAddLayerAction::undo(KPActionContext& context) {
  KPLayerStack& stack = context.layerStack();
  // Looked up by ID rather than by a kept index; a negative result means there is nothing to
  // remove.
  const int index = kpsteps::indexOfStepLayer(stack, layerID_, "KPAddLayerAction::undo");
  if (index >= 0) stack.removeLayer(index);
  return -1;
}

int32_t KPAddLayerAction::redo(KPActionContext& context) {
  auto layer = kpsteps::makeLayerRecord(layerID_, 0, blendInfo_);
  layer->deserializeAttributes();
  layer->deserialize();
  // The completed drawing is repeated only when a saved filter was baked into the layer.
  if (context.bakeSavedFilter(*layer)) layer->drawCompletedOnLayer();
  context.activateAdjustParams(*layer);
  KPLayerStack& stack = context.layerStack();
  // The layer joins the stack only once it is fully loaded, and becomes the current one.
  stack.setCurrentLayerIndex(stack.addLayer(layer));
  return -1;
}

void KPAddLayerAction::protect() {
  kpsteps::hideFiles(layerID_, 0);
}

void KPAddLayerAction::unprotect() {
  kpsteps::unhideAllFiles();
}

void KPAddLayerAction::dispose() {
  kpsteps::deleteFiles(layerID_, 0);
}

std::string KPAddLayerAction::getDetails() const {
  return fmt::format("New layer : ID {}", layerID_);
}

std::string KPAddLayerAction::getShortDescription() const {
  return fmt::format("ADD : ID - {}", layerID_);
}

bool KPAddLayerAction::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, layerID_);
  // The flag comes before the placement although the text follows it; deserializeForVersion relies
  // on this order.
  kprecord::writeFlag(out, textData_.has_value());
  oZBlendInfoWrite(blendInfo_, out);
  if (textData_) textData_->serialize(out);
  return static_cast<bool>(out);
}

bool KPAddLayerAction::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto layerID = kprecord::readInt32(in);
  const auto hasText = kprecord::readFlag(in);
  if (!layerID || !hasText || !oZBlendInfoRead(blendInfo_, in)) return false;
  layerID_ = *layerID;
  if (*hasText) {
    // Read into a local first, so a text that fails to decode never reaches textData_.
    oZTextData text;
    if (!text.deserialize(in)) return false;
    textData_ = std::move(text);
  }
  return true;
}
