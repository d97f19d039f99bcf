/*
 * Replays a layer move in both directions. Undo and redo both go through moveAndMark with the two
 * indexes swapped and the matching placement snapshot, so the stack order and the placements
 * change together. The record holds the two indexes and then both snapshots, and is read back in
 * that order.
 */
#include "document/KPActionMoveLayer.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPActionMoveLayer::KPActionMoveLayer() : KPAction(kMoveLayer, "Swap layers") {}

KPActionMoveLayer::KPActionMoveLayer(int32_t fromIndex, int32_t toIndex, const oZBlendInfoSnapShot& infoOld,
                                     const oZBlendInfoSnapShot& infoNew)
    : KPActionMoveLayer() {
  fromIndex_ = fromIndex;
  toIndex_ = toIndex;
  snapshotOld_.copyFrom(infoOld);
  snapshotNew_.copyFrom(infoNew);
}

// For a move from 3 to 1, redo passes (3, 1) with the new snapshot and undo passes (1, 3) with the
// old one.
void KPActionMoveLayer::moveAndMark(KPActionContext& context, int32_t from, int32_t to,
                                    const oZBlendInfoSnapShot& snapshot) const {
  KPLayerStack& stack = context.layerStack();
  stack.moveLayerFromTo(from, to);
  // Runs after the move, so it marks the layers now standing at the two end positions; an index
  // without a layer is skipped.
  for (int32_t index : {toIndex_, fromIndex_})
    if (const auto layer = stack.layerAtIndex(index)) layer->setShadowPositionModified(true);
  // Applied last, because the snapshot belongs to the order the move has just produced.
  snapshot.applySnapshot(stack);
}

int32_t KPActionMoveLayer::undo(KPActionContext& context) {
  moveAndMark(context, toIndex_, fromIndex_, snapshotOld_);
  return -1;
}

int32_t KPActionMoveLayer::redo(KPActionContext& context) {
  moveAndMark(context, fromIndex_, toIndex_, snapshotNew_);
  return -1;
}

std::string KPActionMoveLayer::getDetails() const {
  return fmt::format("Move layer: {} from {}", fromIndex_, toIndex_);
}

std::string KPActionMoveLayer::getShortDescription() const {
  return fmt::format("MOV: F - {}, T - {}", fromIndex_, toIndex_);
}

bool KPActionMoveLayer::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, fromIndex_);
  kprecord::writeInt32(out, toIndex_);
  snapshotOld_.serialize(out);
  snapshotNew_.serialize(out);
  return static_cast<bool>(out);
}

bool KPActionMoveLayer::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto fromIndex = kprecord::readInt32(in);
  const auto toIndex = kprecord::readInt32(in);
  // Neither index is stored unless both were read.
  if (!fromIndex || !toIndex) return false;
  fromIndex_ = *fromIndex;
  toIndex_ = *toIndex;
  return snapshotOld_.deserialize(in) && snapshotNew_.deserialize(in);
}
