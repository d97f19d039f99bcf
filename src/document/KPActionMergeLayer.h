#pragma once

// A layer merged into the one below it, both replaced by one produced layer
// (type 4). Undo brings back the two layers at their edit sequences and
// placements; redo makes the produced layer again from its version-0 files,
// which the action owns.
//
// Fields after the record head: topLayerID, topEditSequence, the top
// placement; bottomLayerID, bottomEditSequence, the bottom placement; the
// produced layerID.

#include "document/KPAction.h"
#include "document/oZBlendInfo.h"

class KPLayer;

class KPActionMergeLayer : public KPAction {
 public:
  KPActionMergeLayer();
  // The index is not kept: undo finds the place from the produced layer.
  KPActionMergeLayer(const KPLayer& bottom, const KPLayer& top, int32_t index, const KPLayer& produced);

  int32_t topLayerID() const { return topLayerID_; }
  int32_t topEditSequence() const { return topEditSequence_; }
  const oZBlendInfo& topBlendInfo() const { return topBlendInfo_; }
  int32_t bottomLayerID() const { return bottomLayerID_; }
  int32_t bottomEditSequence() const { return bottomEditSequence_; }
  const oZBlendInfo& bottomBlendInfo() const { return bottomBlendInfo_; }
  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {topLayerID_, bottomLayerID_, layerID_}; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  void protect() override;
  void unprotect() override;
  void dispose() override;
  std::string getDetails() const override;
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 private:
  int32_t topLayerID_ = 0;
  int32_t topEditSequence_ = 0;
  oZBlendInfo topBlendInfo_;
  int32_t bottomLayerID_ = 0;
  int32_t bottomEditSequence_ = 0;
  oZBlendInfo bottomBlendInfo_;
  int32_t layerID_ = 0;
};
