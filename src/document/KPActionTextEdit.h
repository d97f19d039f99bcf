/*
 * Gives the shared old and new items of an edit their text names and overrides the two steps that
 * depend on the item kind: storing the items in a layer and rendering them. Accessors keep no
 * copy; they forward to the base class.
 */
#pragma once

// An edit of the text items of one layer; see KPActionItemsEdit.

#include "document/KPActionItemsEdit.h"

class KPActionTextEdit : public KPActionItemsEdit {
 public:
  KPActionTextEdit();
  KPActionTextEdit(const KPLayer& layer, const std::optional<plat::Value>& oldTextData,
                   const std::optional<plat::Value>& newTextData);

  const std::optional<plat::Value>& textDataOld() const { return itemsOld(); }
  void setTextDataOld(std::optional<plat::Value> items) { setItemsOld(std::move(items)); }
  const std::optional<plat::Value>& textDataNew() const { return itemsNew(); }
  void setTextDataNew(std::optional<plat::Value> items) { setItemsNew(std::move(items)); }

 protected:
  void setItems(KPLayer& layer, std::optional<plat::Value> items) const override;
  void renderItems(KPActionContext& context, KPLayer& layer) const override;
};
