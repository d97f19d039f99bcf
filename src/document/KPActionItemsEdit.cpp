/*
 * Undoes and redoes item edits by setting one of two recorded lists on the layer and drawing it
 * over freshly read pixels. Both directions run through apply and differ only in the list they
 * pass. Subclasses supply setItems and renderItems, while the kind given at construction selects
 * the wording and the blob format.
 */
#include "document/KPActionItemsEdit.h"

#include <fmt/format.h>

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

namespace {

// Turns an absent list into an empty one at recording time, so absence is left to mean a stored
// list that could not be decoded.
plat::Value listOrEmpty(const std::optional<plat::Value>& items) {
  return items ? *items : plat::Value::array();
}

size_t countOf(const std::optional<plat::Value>& items) {
  return items && items->isArray() ? items->size() : 0;
}

// Length 0 is an empty list; an archive that does not decode stays absent.
// Lists hold text or shape objects.
bool readList(std::istream& in, bool texts, std::optional<plat::Value>& list) {
  const auto blob = texts ? kpsteps::readTextListBlob(in) : kpsteps::readShapeListBlob(in);
  if (!blob.fits) return false;
  // Two cases arrive without a value, and `stored` tells them apart: false gives an empty list,
  // true with no value passes the absence on.
  list = blob.stored ? blob.value : plat::Value::array();
  return true;
}

}  // namespace

KPActionItemsEdit::KPActionItemsEdit(int32_t type, std::string name, Kind kind, const KPLayer& layer,
                                     const std::optional<plat::Value>& itemsOld,
                                     const std::optional<plat::Value>& itemsNew)
    : KPAction(type, std::move(name)),
      kind_(kind),
      layerID_(layer.layerID()),
      editSequence_(layer.editSequence()),
      itemsOld_(listOrEmpty(itemsOld)),
      itemsNew_(listOrEmpty(itemsNew)) {}

// Re-reading at the layer's present sequence brings back pixels without the previously drawn
// items. The recorded editSequence_ is not used here.
int32_t KPActionItemsEdit::apply(KPActionContext& context, const std::optional<plat::Value>& items) const {
  const auto layer = kpsteps::stepLayer(context.layerStack(), layerID_, "KPActionItemsEdit::apply");
  if (!layer) return layerID_;
  kpsteps::markPixelsChanged(*layer);
  layer->deserialize();
  context.resetMaskHistory();
  context.bakeSavedFilter(*layer);
  // The list must be on the layer before rendering, because renderItems receives only the layer
  // and no list.
  setItems(*layer, items);
  renderItems(context, *layer);
  layer->drawCompletedOnLayer();
  return layerID_;
}

int32_t KPActionItemsEdit::undo(KPActionContext& context) {
  return apply(context, itemsOld_);
}

int32_t KPActionItemsEdit::redo(KPActionContext& context) {
  return apply(context, itemsNew_);
}

std::string KPActionItemsEdit::getDetails() const {
  return fmt::format("{} : ID {}, sequence {}", kind_.detailsWord, layerID_, editSequence_);
}

std::string KPActionItemsEdit::getShortDescription() const {
  // Two items before and three after on layer 7 at sequence 4 give "TED : ID - 7, ES - 4, O - 2, N
  // - 3" for the tag "TED". An absent list counts as 0.
  return fmt::format("{} : ID - {}, ES - {}, O - {}, N - {}", kind_.shortTag, layerID_, editSequence_,
                     countOf(itemsOld_), countOf(itemsNew_));
}

bool KPActionItemsEdit::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, layerID_);
  kprecord::writeInt32(out, editSequence_);
  // Old list first, then new, as the reader expects. The kind is not written here, so a record
  // must be read into an action built with the same kind.
  for (const auto& items : {itemsOld_, itemsNew_}) {
    if (kind_.admitsTextItems)
      kpsteps::writeTextListBlob(out, items);
    else
      kpsteps::writeShapeListBlob(out, items);
  }
  return static_cast<bool>(out);
}

bool KPActionItemsEdit::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto layerID = kprecord::readInt32(in);
  const auto editSequence = kprecord::readInt32(in);
  if (!layerID || !editSequence) return false;
  if (!readList(in, kind_.admitsTextItems, itemsOld_) || !readList(in, kind_.admitsTextItems, itemsNew_))
    return false;
  layerID_ = *layerID;
  editSequence_ = *editSequence;
  return true;
}
