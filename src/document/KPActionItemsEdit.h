#pragma once

// An edit of the text items or the shape items of one layer: the item list
// before and after, swapped in on undo and redo and drawn over the layer's
// re-read pixels. The layer's files and edit sequence do not change, so no
// files belong to these actions.
//
// Fields after the record head: layerID, editSequence (the layer's sequence
// at the time, for diagnostics); the lists before and after as blobs. A blob
// of length 0 reads as an empty list; one that does not decode leaves the
// list absent, and applying an absent list removes the layer's items.

#include <optional>

#include "document/KPAction.h"
#include "platform/foundation/Value.h"

class KPLayer;

class KPActionItemsEdit : public KPAction {
 public:
  int32_t layerID() const { return layerID_; }
  std::vector<int32_t> layerIDs() const override { return {layerID_}; }
  int32_t editSequence() const { return editSequence_; }

  int32_t undo(KPActionContext& context) override;
  int32_t redo(KPActionContext& context) override;
  std::string getDetails() const override;
  std::string getShortDescription() const override;
  bool serializeForVersion(std::ostream& out, int32_t version) const override;
  bool deserializeForVersion(std::istream& in, int32_t version) override;

 protected:
  struct Kind {
    const char* detailsWord;  // "Text edit"
    const char* shortTag;     // "TED"
    bool admitsTextItems;
  };
  KPActionItemsEdit(int32_t type, std::string name, Kind kind)
      : KPAction(type, std::move(name)), kind_(kind) {}
  // Absent lists are kept as empty ones.
  KPActionItemsEdit(int32_t type, std::string name, Kind kind, const KPLayer& layer,
                    const std::optional<plat::Value>& itemsOld, const std::optional<plat::Value>& itemsNew);

  const std::optional<plat::Value>& itemsOld() const { return itemsOld_; }
  void setItemsOld(std::optional<plat::Value> items) { itemsOld_ = std::move(items); }
  const std::optional<plat::Value>& itemsNew() const { return itemsNew_; }
  void setItemsNew(std::optional<plat::Value> items) { itemsNew_ = std::move(items); }

  virtual void setItems(KPLayer& layer, std::optional<plat::Value> items) const = 0;
  virtual void renderItems(KPActionContext& context, KPLayer& layer) const = 0;

 private:
  int32_t apply(KPActionContext& context, const std::optional<plat::Value>& items) const;

  Kind kind_;
  int32_t layerID_ = 0;
  int32_t editSequence_ = 0;
  std::optional<plat::Value> itemsOld_;
  std::optional<plat::Value> itemsNew_;
};
