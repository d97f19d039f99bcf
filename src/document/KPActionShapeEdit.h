/*
 * Gives the shared old and new items of an edit their shape names and overrides the two steps that
 * depend on the item kind: storing the items in a layer and rendering them. The accessors keep no
 * copy; they forward to the base class.
 */
#pragma once

// An edit of the shape items of one layer; see KPActionItemsEdit.

#include "document/KPActionItemsEdit.h"

class KPActionShapeEdit : public KPActionItemsEdit {
 public:
  KPActionShapeEdit();
  KPActionShapeEdit(const KPLayer& layer, const std::optional<plat::Value>& oldShapeData,
                    const std::optional<plat::Value>& newShapeData);

  const std::optional<plat::Value>& shapeDataOld() const { return itemsOld(); }
  void setShapeDataOld(std::optional<plat::Value> items) { setItemsOld(std::move(items)); }
  const std::optional<plat::Value>& shapeDataNew() const { return itemsNew(); }
  void setShapeDataNew(std::optional<plat::Value> items) { setItemsNew(std::move(items)); }

 protected:
  void setItems(KPLayer& layer, std::optional<plat::Value> items) const override;
  void renderItems(KPActionContext& context, KPLayer& layer) const override;
};
