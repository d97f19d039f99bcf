/*
 * Takes a layer out of the stack again or rebuilds it from its files, using the ID, edit sequence,
 * index and placement noted at the deletion. Each direction changes the stack's membership first
 * and then applies the snapshot for that state. The files must therefore outlast the deletion, and
 * protect keeps them hidden while undone steps delete theirs.
 */
#include "document/KPActionDeleteLayer.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPActionDeleteLayer::KPActionDeleteLayer() : KPAction(kDeleteLayer, "Layer delete") {}

KPActionDeleteLayer::KPActionDeleteLayer(const KPLayer& layer, int32_t index,
                                         const oZBlendInfoSnapShot& infoOld,
                                         const oZBlendInfoSnapShot& infoNew)
    : KPActionDeleteLayer() {
  layerID_ = layer.layerID();
  editSequence_ = layer.editSequence();
  layerIndex_ = index;
  blendInfo_ = layer.blendInfo();
  snapshotOld_.copyFrom(infoOld);
  snapshotNew_.copyFrom(infoNew);
}

int32_t KPActionDeleteLayer::undo(KPActionContext& context) {
  auto layer = kpsteps::makeLayerRecord(layerID_, editSequence_, blendInfo_);
  kpsteps::readLayer(*layer);
  KPLayerStack& stack = context.layerStack();
  // The layer is added first and then moved to its old place: with A, B, C and B deleted from
  // index 1, B comes in above C at 2 and moves to 1.
  stack.moveLayerFromTo(stack.addLayer(layer), layerIndex_);
  // Applied once the layer is back, since this snapshot dates from when it was still in the stack.
  snapshotOld_.applySnapshot(stack);
  context.bakeSavedFilter(*layer);
  context.activateAdjustParams(*layer);
  // Text is drawn over the image only after the saved filter was baked into it, so the filter does
  // not colour the text.
  context.renderLayerText(*layer);
  layer->drawCompletedOnLayer();
  kpsteps::makeCurrent(stack, layer);
  return -1;
}

int32_t KPActionDeleteLayer::redo(KPActionContext& context) {
  KPLayerStack& stack = context.layerStack();
  const int index = kpsteps::indexOfStepLayer(stack, layerID_, "KPActionDeleteLayer::redo");
  // A negative index means the layer is not in the stack; the removal is then skipped, but the
  // placements are still applied.
  if (index >= 0) stack.removeLayer(index);
  snapshotNew_.applySnapshot(stack);
  return -1;
}

void KPActionDeleteLayer::protect() {
  kpsteps::hideFiles(layerID_, editSequence_);
}

void KPActionDeleteLayer::unprotect() {
  kpsteps::unhideAllFiles();
}

std::string KPActionDeleteLayer::getDetails() const {
  return fmt::format("Delete layer : id {}, sequence {}", layerID_, editSequence_);
}

std::string KPActionDeleteLayer::getShortDescription() const {
  return fmt::format("DEL : ID - {}, ES - {}", layerID_, editSequence_);
}

bool KPActionDeleteLayer::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  for (int32_t value : {layerID_, editSequence_, layerIndex_}) kprecord::writeInt32(out, value);
  oZBlendInfoWrite(blendInfo_, out);
  snapshotOld_.serialize(out);
  snapshotNew_.serialize(out);
  return static_cast<bool>(out);
}

bool KPActionDeleteLayer::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto layerID = kprecord::readInt32(in);
  const auto editSequence = kprecord::readInt32(in);
  const auto layerIndex = kprecord::readInt32(in);
  if (!layerID || !editSequence || !layerIndex || !oZBlendInfoRead(blendInfo_, in)) return false;
  layerID_ = *layerID;
  editSequence_ = *editSequence;
  layerIndex_ = *layerIndex;
  return snapshotOld_.deserialize(in) && snapshotNew_.deserialize(in);
}
