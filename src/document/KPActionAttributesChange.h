#pragma once

// A change of one layer's attribute dictionary that leaves its files alone:
// the saved colour filter (type 18) or the adjustment parameters (type 23).
// Undo and redo re-read the layer at its current sequence (the unfiltered
// pixels), put the dictionary before or after in place and let the subclass
// take it into use. No files belong to these actions.
//
// Fields after the record head: layerID; the dictionaries before and after
// as blobs (length 0: absent).

#include <optional>

#include "document/KPAction.h"
#include "platform/foundation/Value.h"

class KPLayer;

class KPActionAttributesChange : public KPAction {
 public:
  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {layerID_}; }
  const std::optional<plat::Value>& attributesOld() const { return attributesOld_; }
  void setAttributesOld(std::optional<plat::Value> value) { attributesOld_ = std::move(value); }
  const std::optional<plat::Value>& attributesNew() const { return attributesNew_; }
  void setAttributesNew(std::optional<plat::Value> value) { attributesNew_ = std::move(value); }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 protected:
  KPActionAttributesChange(int32_t type, std::string name) : KPAction(type, std::move(name)) {}
  KPActionAttributesChange(int32_t type, std::string name, const KPLayer& layer,
                           std::optional<plat::Value> attributesOld,
                           std::optional<plat::Value> attributesNew);
  // Takes the restored dictionary into use (bake the filter, activate the
  // adjustment).
  virtual void applyAttributes(KPActionContext& context, KPLayer& layer) const = 0;

 private:
  int32_t layerID_ = 0;
  std::optional<plat::Value> attributesOld_;
  std::optional<plat::Value> attributesNew_;
};
