/*
 * Swaps two layers for the one merged from them, and back, by layer ID. Undo removes the produced
 * layer and rebuilds both sources from their recorded ID, sequence and placement; redo removes the
 * sources and reads the produced layer from its files, without merging again. In both directions
 * the place in the stack is looked up before layers are removed. The action hides or deletes the
 * produced layer's files, never those of the sources, which undo has to read.
 */
#include "document/KPActionMergeLayer.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

namespace {

// Text is rendered after the saved filter is baked, so that it lies over the filtered pixels.
void finishRestoredLayer(KPActionContext& context, KPLayer& layer) {
  context.bakeSavedFilter(layer);
  context.renderLayerText(layer);
  context.activateAdjustParams(layer);
  layer.drawCompletedOnLayer();
}

}  // namespace

KPActionMergeLayer::KPActionMergeLayer() : KPAction(kMergeLayer, "Layer Merge") {}

// The index is ignored, since undo and redo find the position from the stack. The produced layer's
// sequence is not recorded either: the other methods take it to be 0.
KPActionMergeLayer::KPActionMergeLayer(const KPLayer& bottom, const KPLayer& top, int32_t /*index*/,
                                       const KPLayer& produced)
    : KPActionMergeLayer() {
  topLayerID_ = top.layerID();
  topEditSequence_ = top.editSequence();
  topBlendInfo_ = top.blendInfo();
  bottomLayerID_ = bottom.layerID();
  bottomEditSequence_ = bottom.editSequence();
  bottomBlendInfo_ = bottom.blendInfo();
  layerID_ = produced.layerID();
}

int32_t KPActionMergeLayer::undo(KPActionContext& context) {
  KPLayerStack& stack = context.layerStack();
  const int index = kpsteps::indexOfStepLayer(stack, layerID_, "KPActionMergeLayer::undo");
  if (index < 0) return -1;
  stack.removeLayer(index);
  auto bottom = kpsteps::makeLayerRecord(bottomLayerID_, bottomEditSequence_, bottomBlendInfo_);
  auto top = kpsteps::makeLayerRecord(topLayerID_, topEditSequence_, topBlendInfo_);
  stack.addLayer(bottom);
  stack.addLayer(top);
  // Both went on top; two moves to the produced layer's place put the bottom
  // layer there and the top layer right above it.
  if (stack.numberOfLayers() != index + 2) {
    // From A, M, C with M produced at index 1, removing and adding gives A, C, B, T. The first
    // move makes it A, T, C, B and the second A, B, T, C. Had M been topmost, the count would
    // equal index + 2 and no move would be needed.
    stack.moveLayerFromTo(stack.numberOfLayers() - 1, index);
    stack.moveLayerFromTo(stack.numberOfLayers() - 1, index);
  }
  kpsteps::readLayer(*bottom);
  kpsteps::readLayer(*top);
  finishRestoredLayer(context, *top);
  finishRestoredLayer(context, *bottom);
  kpsteps::makeCurrent(stack, top);
  // The same value as for a missing layer, so the result does not tell success from failure.
  return -1;
}

int32_t KPActionMergeLayer::redo(KPActionContext& context) {
  KPLayerStack& stack = context.layerStack();
  const int index = kpsteps::indexOfStepLayer(stack, bottomLayerID_, "KPActionMergeLayer::redo");
  if (index < 0) return -1;
  // By ID rather than by position, so that a stack that disagrees with the
  // history never loses a layer the merge did not take.
  const int topIndex = stack.layerIndexForLayerID(topLayerID_);
  if (topIndex >= 0) stack.removeLayer(topIndex);
  // Looked up again because removing the top layer can shift the positions.
  stack.removeLayer(stack.layerIndexForLayerID(bottomLayerID_));

  // Only opacity and blend mode carry over from the bottom layer; the rest of the placement is the
  // default.
  oZBlendInfo placement = oZBlendInfoMakeDefault();
  placement.alpha = bottomBlendInfo_.alpha;
  placement.blendMode = bottomBlendInfo_.blendMode;
  auto produced = kpsteps::makeLayerRecord(layerID_, 0, placement);
  // The new layer is added, then moved to the bottom layer's former place: A, B, T, C becomes A,
  // C, then A, C, M, then A, M, C.
  stack.moveLayerFromTo(stack.addLayer(produced), index);
  kpsteps::readLayer(*produced);
  context.bakeSavedFilter(*produced);
  context.activateAdjustParams(*produced);
  produced->drawCompletedOnLayer();
  kpsteps::makeCurrent(stack, produced);
  return -1;
}

void KPActionMergeLayer::protect() {
  kpsteps::hideFiles(layerID_, 0);
}

void KPActionMergeLayer::unprotect() {
  kpsteps::unhideAllFiles();
}

void KPActionMergeLayer::dispose() {
  // Sequence 0 must match the one redo reads. Unlike a pixel edit, this uses the full dispose, as
  // the layer itself came from the merge.
  kpsteps::deleteFiles(layerID_, 0);
}

std::string KPActionMergeLayer::getDetails() const {
  return fmt::format("Merge layer : ID {}", layerID_);
}

std::string KPActionMergeLayer::getShortDescription() const {
  return fmt::format("MRG: T - {}, B - {}, N - {}", topLayerID_, bottomLayerID_, layerID_);
}

// The field order is top, bottom, produced, and the reader depends on it.
bool KPActionMergeLayer::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, topLayerID_);
  kprecord::writeInt32(out, topEditSequence_);
  oZBlendInfoWrite(topBlendInfo_, out);
  kprecord::writeInt32(out, bottomLayerID_);
  kprecord::writeInt32(out, bottomEditSequence_);
  oZBlendInfoWrite(bottomBlendInfo_, out);
  kprecord::writeInt32(out, layerID_);
  return static_cast<bool>(out);
}

bool KPActionMergeLayer::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto topID = kprecord::readInt32(in);
  const auto topSequence = kprecord::readInt32(in);
  if (!topID || !topSequence || !oZBlendInfoRead(topBlendInfo_, in)) return false;
  const auto bottomID = kprecord::readInt32(in);
  const auto bottomSequence = kprecord::readInt32(in);
  if (!bottomID || !bottomSequence || !oZBlendInfoRead(bottomBlendInfo_, in)) return false;
  const auto producedID = kprecord::readInt32(in);
  if (!producedID) return false;
  // IDs and sequences are assigned only once the last field has been read; the placements are
  // filled in during reading.
  topLayerID_ = *topID;
  topEditSequence_ = *topSequence;
  bottomLayerID_ = *bottomID;
  bottomEditSequence_ = *bottomSequence;
  layerID_ = *producedID;
  return true;
}
