#pragma once

// A layer removed from the stack (type 2). Undo re-creates it at its old
// index and edit sequence and puts every placement back as before the
// deletion; redo removes it again. Its files stay on disk when the action is
// disposed of, since they are the layer's only copy.
//
// Fields after the record head: layerID, editSequence, layerIndex; the
// placement; the snapshots before and after.

#include "document/KPAction.h"
#include "document/oZBlendInfo.h"
#include "document/oZBlendInfoSnapShot.h"

class KPLayer;

class KPActionDeleteLayer : public KPAction {
 public:
  KPActionDeleteLayer();
  KPActionDeleteLayer(const KPLayer& layer, int32_t index, const oZBlendInfoSnapShot& infoOld,
                      const oZBlendInfoSnapShot& infoNew);

  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {layerID_}; }
  int32_t editSequence() const { return editSequence_; }
  int32_t layerIndex() const { return layerIndex_; }
  const oZBlendInfo& blendInfo() const { return blendInfo_; }
  const oZBlendInfoSnapShot& snapshotOld() const { return snapshotOld_; }
  const oZBlendInfoSnapShot& snapshotNew() const { return snapshotNew_; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  void protect() override;
  void unprotect() override;
  std::string getDetails() const override;
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 private:
  int32_t layerID_ = 0;
  int32_t editSequence_ = 0;
  int32_t layerIndex_ = 0;
  oZBlendInfo blendInfo_;
  oZBlendInfoSnapShot snapshotOld_;
  oZBlendInfoSnapShot snapshotNew_;
};
