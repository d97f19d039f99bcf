#pragma once

// A new version of one layer's pixels (type 6). The caller raised the
// layer's edit sequence by one and wrote its image (and mask, when the alpha
// changed) under the new sequence before recording; undo re-reads the newest
// files up to one below, redo up to the sequence. The action owns the image
// and mask files of its sequence; the attribute file is not versioned and is
// left alone when the action is disposed of.
//
// Fields after the record head: layerID, editSequence; the placements before
// and after.

#include <optional>

#include "document/KPAction.h"
#include "document/oZBlendInfo.h"

class KPLayer;

class KPActionImageEdit : public KPAction {
 public:
  KPActionImageEdit();
  // `name` absent or empty: "Image edit".
  KPActionImageEdit(const KPLayer& layer, const oZBlendInfo& oldInfo, const oZBlendInfo& newInfo,
                    const std::optional<std::string>& name = std::nullopt);

  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {layerID_}; }
  int32_t editSequence() const { return editSequence_; }
  const oZBlendInfo& oldInfo() const { return oldInfo_; }
  void setOldInfo(const oZBlendInfo& info) { oldInfo_ = info; }
  const oZBlendInfo& newInfo() const { return newInfo_; }
  void setNewInfo(const oZBlendInfo& info) { newInfo_ = info; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  void protect() override;
  void unprotect() override;
  void dispose() override;
  std::string getDetails() const override;
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 protected:
  KPActionImageEdit(int32_t type, const KPLayer& layer, const oZBlendInfo& oldInfo,
                    const oZBlendInfo& newInfo, const std::optional<std::string>& name);
  explicit KPActionImageEdit(int32_t type);
  // The layer at the version before (undo) or after (redo) the edit,
  // re-read and marked; null when the stack does not hold it.
  std::shared_ptr<KPLayer> rereadLayer(KPActionContext& context, bool before) const;

 private:
  int32_t layerID_ = 0;
  int32_t editSequence_ = 0;
  oZBlendInfo oldInfo_;
  oZBlendInfo newInfo_;
};
