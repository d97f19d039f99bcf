/*
 * Extends the pixel edit with the attributes that were merged into the pixels, so that undo can
 * make them live again and redo can remove them. Both directions start with the inherited
 * rereadLayer, then adjust the attributes, and draw the remaining items last. The recorded
 * dictionary serves twice: as the content to restore and, through its keys, as the sign of which
 * lists were merged.
 */
#include "document/KPActionImageEditFilter.h"

#include "document/KPActionContext.h"
#include "document/KPActionLayerSteps.h"
#include "document/KPActionRecord.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"

KPActionImageEditFilter::KPActionImageEditFilter() : KPActionImageEdit(kImageEditFilter) {}

KPActionImageEditFilter::KPActionImageEditFilter(const KPLayer& layer,
                                                 const std::optional<plat::Value>& attributes,
                                                 const oZBlendInfo& oldInfo, const oZBlendInfo& newInfo,
                                                 const std::optional<std::string>& name)
    : KPActionImageEdit(kImageEditFilter, layer, oldInfo, newInfo, name),
      attributes_(attributes ? *attributes : plat::Value::dictionary()) {}

// The presence of the key decides, not what is stored under it. With an absent dictionary neither
// list counts as merged.
bool KPActionImageEditFilter::merged(const char* key) const {
  return attributes_ && attributes_->isDictionary() && attributes_->contains(key);
}

void KPActionImageEditFilter::drawItems(KPActionContext& context, KPLayer& layer) {
  if (layer.hasText()) context.renderLayerText(layer);
  if (layer.hasShape()) context.renderLayerShape(layer);
}

int32_t KPActionImageEditFilter::undo(KPActionContext& context) {
  const auto layer = rereadLayer(context, true);
  if (!layer) return layerID();
  // The attributes the edit merged into the pixels come back before the
  // filter and the items are drawn from them; lists it left alone stay.
  const auto textKept = merged(KPLayer::kTextDataKey) ? std::nullopt : layer->textData();
  const auto shapesKept = merged(KPLayer::kShapeDataKey) ? std::nullopt : layer->shapeData();
  // Replaces the whole dictionary, which is why the unmerged lists are taken out before and set
  // again after. If the record lists texts but no shapes, the texts come from the record and the
  // shapes from the layer.
  kpsteps::replaceAttributes(*layer, attributes_);
  if (textKept) layer->setTextData(textKept);
  if (shapesKept) layer->setShapeData(shapesKept);
  context.bakeSavedFilter(*layer);
  drawItems(context, *layer);
  layer->drawCompletedOnLayer();
  kpsteps::makeCurrent(context.layerStack(), layer);
  return layerID();
}

int32_t KPActionImageEditFilter::redo(KPActionContext& context) {
  const auto layer = rereadLayer(context, false);
  if (!layer) return layerID();
  // The new pixels already contain the filter, so it is cleared here where undo bakes it.
  context.resetSavedFilter(*layer);
  // Merged items are part of the pixels now; left in place, drawItems would draw them a second
  // time.
  if (merged(KPLayer::kTextDataKey)) layer->setTextData(std::nullopt);
  if (merged(KPLayer::kShapeDataKey)) layer->setShapeData(std::nullopt);
  drawItems(context, *layer);
  layer->drawCompletedOnLayer();
  return layerID();
}

bool KPActionImageEditFilter::serializeForVersion(std::ostream& out, int32_t version) const {
  KPActionImageEdit::serializeForVersion(out, version);
  kpsteps::writeAttributesBlob(out, attributes_);
  return static_cast<bool>(out);
}

bool KPActionImageEditFilter::deserializeForVersion(std::istream& in, int32_t version) {
  if (!KPActionImageEdit::deserializeForVersion(in, version)) return false;
  auto blob = kpsteps::readAttributesBlob(in, true);
  if (!blob.fits) return false;
  // An archive that does not decode still loads, leaving the dictionary absent; undo then clears
  // the other attributes but keeps the layer's own texts and shapes.
  attributes_ = std::move(blob.value);
  return true;
}
