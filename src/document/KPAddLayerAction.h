#pragma once

// A layer added on top of the stack (type 1). Undo removes it; redo
// re-creates it from its version-0 files. Owns those files: they are deleted
// when the action is disposed of.
//
// Fields after the record head: layerID; a one-byte text flag; the
// placement; when the flag is 1, the binary form of the text description.

#include <optional>

#include "document/KPAction.h"
#include "document/oZBlendInfo.h"
#include "text/oZTextData.h"

class KPLayer;

class KPAddLayerAction : public KPAction {
 public:
  KPAddLayerAction();
  explicit KPAddLayerAction(const KPLayer& layer);

  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {layerID_}; }
  const oZBlendInfo& blendInfo() const { return blendInfo_; }
  const std::optional<oZTextData>& textData() const { return textData_; }
  void setTextData(std::optional<oZTextData> text) { textData_ = std::move(text); }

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
  int32_t layerID_ = 0;
  oZBlendInfo blendInfo_;
  std::optional<oZTextData> textData_;
};
