/*
 * Prepares the input for light-wrap thumbnails and supplies the filter and parameters with which
 * the base class renders them. The flattened stack and the layer's placement are captured on the
 * first request and reused for later ones, so changes to the stack after that do not show.
 */
#include "effects/light/KPLightWrapBlendIcons.h"

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPLightWrapFilter.h"
#include "gpu/KPMetalImage.h"

void KPLightWrapBlendIcons::createLightWrapIcons(const std::shared_ptr<KPMetalImage>& layerImage,
                                                 IconReady ready) {
  // Must be done before createIcons, because makeFilter hands both members to the new filter.
  if (!flattened_) {
    const auto app = oZAppData::getAppData();
    flattened_ =
        app->layerStack().getFlattenImageOfSizeIsBlackBackground(KPLightWrapFilter::kMaxWorkingSide, false);
    const auto layer = app->getCurrentLayer();
    placement_ = layer ? layer->blendInfo() : oZBlendInfo{};
  }
  createIcons(layerImage, std::move(ready));
}

std::shared_ptr<KPFilterProjector> KPLightWrapBlendIcons::makeFilter() const {
  auto filter = KPFilterProjector::create<KPLightWrapFilter>();
  filter->setComposition(flattened_, placement_);
  return filter;
}

// Only the mode differs between icons. Opacity and thickness are fixed here, so the panel's own
// values for them do not affect the thumbnails.
plat::Value::Dictionary KPLightWrapBlendIcons::paramsForMode(int mode) const {
  plat::Value::Dictionary params;
  params.set("lightWrapBlendMode", plat::Value(mode));
  params.set("lightWrapOpacity", plat::Value(1.0));
  params.set("lightWrapThickness", plat::Value(kIconSpread));
  return params;
}
