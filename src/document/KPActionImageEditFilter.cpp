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

int32_t KPActionImageEditFilter::undo(KPActionContext& context) {
  const auto layer = rereadLayer(context, true);
  if (!layer) return layerID();
  // The attributes the edit merged into the pixels come back before the
  // filter and the text are drawn from them.
  kpsteps::replaceAttributes(*layer, attributes_);
  context.bakeSavedFilter(*layer);
  context.renderLayerText(*layer);
  layer->drawCompletedOnLayer();
  kpsteps::makeCurrent(context.layerStack(), layer);
  return layerID();
}

int32_t KPActionImageEditFilter::redo(KPActionContext& context) {
  const auto layer = rereadLayer(context, false);
  if (!layer) return layerID();
  context.resetSavedFilter(*layer);
  layer->setTextData(std::nullopt);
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
  attributes_ = std::move(blob.value);
  return true;
}
