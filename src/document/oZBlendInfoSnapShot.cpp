/*
 * Copies every layer's placement into a vector, puts the copies back by layer index, and streams
 * them as a count followed by the records. Taking and reading both fill a local vector and move it
 * into infoArray_ last, so the old records stay until the new set is complete.
 */
#include "document/oZBlendInfoSnapShot.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "core/CpuImageFiles.h"
#include "document/KPLayerPlacements.h"
#include "platform/foundation/Log.h"

void oZBlendInfoSnapShot::takeSnapshot(const KPLayerPlacements& stack) {
  const int count = stack.numberOfLayers();
  std::vector<oZBlendInfo> infos;
  infos.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int index = 0; index < count; ++index) infos.push_back(stack.blendInfoOfLayerAtIndex(index));
  infoArray_ = std::move(infos);
}

void oZBlendInfoSnapShot::applySnapshotExceptUpdateBase(KPLayerPlacements& stack, int exceptIndex,
                                                        bool /*updateBase*/) const {
  // The smaller count bounds the loop: with 3 records and 5 layers, layers 3 and 4 keep the
  // placement they have.
  const int count = std::min(getNumLayers(), stack.numberOfLayers());
  for (int index = 0; index < count; ++index) {
    if (index != exceptIndex)
      stack.setBlendInfoOfLayerAtIndex(infoArray_[static_cast<std::size_t>(index)], index);
  }
}

bool oZBlendInfoSnapShot::serialize(std::ostream& out) const {
  core::imagefiles::writeInt32(out, getNumLayers());
  for (const oZBlendInfo& info : infoArray_) oZBlendInfoWrite(info, out);
  // A stream that has failed stays failed, so this one check covers the count and the records.
  return static_cast<bool>(out);
}

bool oZBlendInfoSnapShot::deserialize(std::istream& in) {
  const auto count = core::imagefiles::readInt32(in);
  if (!count) {
    plat::logWarning("Blend-info snapshot: no record count");
    return false;
  }
  std::vector<oZBlendInfo> infos;
  for (int32_t index = 0; index < *count; ++index) {
    oZBlendInfo info;
    if (!oZBlendInfoRead(info, in)) {
      plat::logWarning("Blend-info snapshot: {} records announced, {} present", *count, index);
      return false;
    }
    infos.push_back(info);
  }
  infoArray_ = std::move(infos);
  return true;
}
