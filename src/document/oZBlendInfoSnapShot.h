#pragma once

// The placements of all layers at one moment, bottom layer first, so that a
// change of many placements at once (deleting or moving a layer, cropping or
// resizing the canvas) can be undone by putting every placement back. Lives
// inside the history action that owns it; a plain value, used on the main
// thread.
//
// Stored form, little-endian: int32 n, then n records of 28 bytes each
// (oZBlendInfoWrite).

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "document/oZBlendInfo.h"

class KPLayerPlacements;

class oZBlendInfoSnapShot {
 public:
  // Replaces the records by the placements of every layer of `stack`.
  void takeSnapshot(const KPLayerPlacements& stack);
  void applySnapshot(KPLayerPlacements& stack) const { applySnapshotExceptUpdateBase(stack, -1, true); }
  // Puts record i back on layer i, except at `exceptIndex`; records beyond
  // the stack's layers are skipped. `updateBase` has no effect.
  void applySnapshotExceptUpdateBase(KPLayerPlacements& stack, int exceptIndex, bool updateBase) const;
  void copyFrom(const oZBlendInfoSnapShot& other) { infoArray_ = other.infoArray_; }

  int32_t getNumLayers() const { return static_cast<int32_t>(infoArray_.size()); }
  const std::vector<oZBlendInfo>& getInfoArray() const { return infoArray_; }

  bool serialize(std::ostream& out) const;
  // A count of 0 or less gives no records. A stream that ends before the
  // count or inside a record answers false (plus a log line) and leaves the
  // snapshot as it was; records are read as they come, so a corrupt count
  // never allocates beyond the bytes present.
  bool deserialize(std::istream& in);

 private:
  std::vector<oZBlendInfo> infoArray_;
};
