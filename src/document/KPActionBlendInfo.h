#pragma once

// A new placement, opacity or blend mode of one layer (type 7). Nothing is
// re-read: undo and redo only set the placement. A fresh instance made
// without values keeps the base's type 0 and "NOP" until a record is read
// into it.
//
// Fields after the record head: layerID; the placements before and after.

#include "document/KPAction.h"
#include "document/oZBlendInfo.h"

class KPLayer;

class KPActionBlendInfo : public KPAction {
 public:
  KPActionBlendInfo() = default;
  // Named after what changed: "Layer info change", then "Transform" for a
  // geometry change, replaced by "Transparency NN.N%" for an opacity change,
  // replaced by "Blend Mode <mode>" for a mode change.
  KPActionBlendInfo(const oZBlendInfo& oldInfo, const oZBlendInfo& newInfo, const KPLayer& layer);

  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {layerID_}; }
  int32_t primaryLayer() const { return layerID_; }
  const oZBlendInfo& oldInfo() const { return oldInfo_; }
  void setOldInfo(const oZBlendInfo& info) { oldInfo_ = info; }
  const oZBlendInfo& newInfo() const { return newInfo_; }
  void setNewInfo(const oZBlendInfo& info) { newInfo_ = info; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  std::string getDetails() const override;
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 private:
  void place(KPActionContext& context, const oZBlendInfo& info) const;

  int32_t layerID_ = 0;
  oZBlendInfo oldInfo_;
  oZBlendInfo newInfo_;
};
