/*
 * Undoes and redoes a swap of one layer's attribute dictionary. Both directions find the layer by
 * ID, re-read it, put the stored dictionary in place, and only then call the subclass hook that
 * puts it to use. The action holds the ID and two optional dictionaries, not the layer itself, so
 * the layer is looked up afresh at each step.
 */
#include "document/KPActionAttributesChange.h"

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPActionAttributesChange::KPActionAttributesChange(int32_t type, std::string name, const KPLayer& layer,
                                                   std::optional<plat::Value> attributesOld,
                                                   std::optional<plat::Value> attributesNew)
    : KPAction(type, std::move(name)),
      layerID_(layer.layerID()),
      attributesOld_(std::move(attributesOld)),
      attributesNew_(std::move(attributesNew)) {}

int32_t KPActionAttributesChange::undo(KPActionContext& context) {
  const auto layer = kpsteps::stepLayer(context.layerStack(), layerID_, "KPActionAttributesChange::undo");
  if (!layer) return layerID_;
  // The re-read must come before the hook: applying the old dictionary to pixels that still show
  // the newer one would stack the two effects.
  layer->setThumbnailNeedsUpdate(true);
  layer->deserialize();
  kpsteps::replaceAttributes(*layer, attributesOld_);
  applyAttributes(context, *layer);
  layer->drawCompletedOnLayer();
  return layerID_;
}

int32_t KPActionAttributesChange::redo(KPActionContext& context) {
  const auto layer = kpsteps::stepLayer(context.layerStack(), layerID_, "KPActionAttributesChange::redo");
  if (!layer) return layerID_;
  // Unlike undo, redo marks the pixels as changed and also resets the mask history before the new
  // dictionary goes in.
  kpsteps::markPixelsChanged(*layer);
  layer->deserialize();
  context.resetMaskHistory();
  kpsteps::replaceAttributes(*layer, attributesNew_);
  applyAttributes(context, *layer);
  layer->drawCompletedOnLayer();
  return layerID_;
}

bool KPActionAttributesChange::serializeForVersion(std::ostream& out, int32_t version) const {
  KPAction::serializeForVersion(out, version);
  kprecord::writeInt32(out, layerID_);
  kpsteps::writeAttributesBlob(out, attributesOld_);
  kpsteps::writeAttributesBlob(out, attributesNew_);
  return static_cast<bool>(out);
}

// Both dictionaries are read into locals first, so a record that breaks off midway leaves the ID
// and the stored dictionaries as they were; only the name may already be replaced.
bool KPActionAttributesChange::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPAction::deserializeForVersion(in, version)) return false;
  const auto layerID = kprecord::readInt32(in);
  if (!layerID) return false;
  auto before = kpsteps::readAttributesBlob(in, true);
  if (!before.fits) return false;
  auto after = kpsteps::readAttributesBlob(in, true);
  if (!after.fits) return false;
  layerID_ = *layerID;
  attributesOld_ = std::move(before.value);
  attributesNew_ = std::move(after.value);
  return true;
}
