/*
 * Adds or removes the copy of a layer, knowing only the IDs of source and copy. The copy's pixels
 * come from its own files at edit sequence 0, while its placement is taken from the source as it
 * stands when redo runs. Undo leaves those files on disk because redo reads them; dispose deletes
 * them.
 */
#include "document/KPActionDuplicateLayer.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPActionDuplicateLayer::KPActionDuplicateLayer() : KPAction(kDuplicateLayer, "Duplicate layers") {}

KPActionDuplicateLayer::KPActionDuplicateLayer(int32_t fromID, int32_t toID) : KPActionDuplicateLayer() {
  fromID_ = fromID;
  toID_ = toID;
}

int32_t KPActionDuplicateLayer::undo(KPActionContext& context) {
  KPLayerStack& stack = context.layerStack();
  const int index = kpsteps::indexOfStepLayer(stack, toID_, "KPActionDuplicateLayer::undo");
  if (index >= 0) stack.removeLayer(index);
  return -1;
}

int32_t KPActionDuplicateLayer::redo(KPActionContext& context) {
  KPLayerStack& stack = context.layerStack();
  const int sourceIndex = stack.layerIndexForLayerID(fromID_);
  const auto source = stack.layerAtIndex(sourceIndex);
  // Without a source the copy gets a default placement.
  auto copy = kpsteps::makeLayerRecord(toID_, 0, source ? source->blendInfo() : oZBlendInfo{});
  // With three layers and the source at index 2, the copy is appended on top; with the source at
  // 0, it is inserted at 1.
  if (sourceIndex == stack.numberOfLayers() - 1)
    stack.addLayer(copy);
  else
    stack.insertLayerAtIndex(copy, sourceIndex + 1);
  kpsteps::readLayer(*copy);
  context.bakeSavedFilter(*copy);
  copy->drawCompletedOnLayer();
  kpsteps::makeCurrent(stack, copy);
  return -1;
}

void KPActionDuplicateLayer::protect() {
  // An undone step may own files of the same layer ID and sequence; while hidden, this copy's
  // files escape that step's dispose.
  kpsteps::hideFiles(toID_, 0);
}

void KPActionDuplicateLayer::unprotect() {
  kpsteps::unhideAllFiles();
}

void KPActionDuplicateLayer::dispose() {
  kpsteps::deleteFiles(toID_, 0);
}

std::string KPActionDuplicateLayer::getDetails() const {
  return fmt::format("Duplicate layer: from: {} to: {}", fromID_, toID_);
}

std::string KPActionDuplicateLayer::getShortDescription() const {
  return fmt::format("DUP: F - {}, T - {}", fromID_, toID_);
}

bool KPActionDuplicateLayer::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, fromID_);
  kprecord::writeInt32(out, toID_);
  return static_cast<bool>(out);
}

bool KPActionDuplicateLayer::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto fromID = kprecord::readInt32(in);
  const auto toID = kprecord::readInt32(in);
  if (!fromID || !toID) return false;
  fromID_ = *fromID;
  toID_ = *toID;
  return true;
}
