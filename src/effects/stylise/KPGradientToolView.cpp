/*
 * Publishes the gradient's values for the canvas and gives the fills' views their shared geometry
 * and line drawing. extraParams takes opacity and mode from the store, lets the derived view add
 * its shape, and finishes with the aspect worked out from layerPlacement. Constructing a view also
 * writes the store's ellipse flag, which KPGradientBlendIcons reads when it makes its pass.
 */
#include "effects/stylise/KPGradientToolView.h"

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

using plat::graphics::Color;

KPGradientToolView::KPGradientToolView(plat::Rect frame, std::string prefix, bool isEllipse)
    : KPColorToolView(frame, {}, true, &oZFeatureSettingsStore::resetGradient), prefix_(std::move(prefix)) {
  oZAppData::getAppData()->featureSettings()->setGradientIsEllipse(isEllipse);
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

oZBlendInfo KPGradientToolView::layerPlacement() {
  const auto app = oZAppData::getAppData();
  if (app->viewOnlyLayer()) return oZBlendInfoMakeDefault();
  const auto layer = app->layerStack().getCurrentLayer();
  return layer ? layer->blendInfo() : oZBlendInfoMakeDefault();
}

float KPGradientToolView::layerAspect() {
  const plat::Size base = oZAppData::getAppData()->layerStack().baseSize();
  const oZBlendInfo placement = layerPlacement();
  const double height = base.height * placement.scale.height;
  // Tested before dividing. A base of 1000 x 500 with scale 0.5 x 1 gives 500 / 500 = 1.
  if (height <= 0) return 1;
  return float(base.width * placement.scale.width / height);
}

void KPGradientToolView::strokeTwice(plat::graphics::GraphicsContext& context,
                                     const plat::graphics::Path& path, double whiteAlpha) {
  // Restores the context's colour and line width on return, so callers keep their own settings.
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(Color::black(0.3));
  context.setLineWidth(2);
  context.stroke(path);
  // White goes on second and is one unit narrower, which leaves half a unit of dark edge on each
  // side.
  context.setStrokeColor(Color::white(whiteAlpha));
  context.setLineWidth(1);
  context.stroke(path);
}

plat::Value::Dictionary KPGradientToolView::extraParams() const {
  const auto store = oZAppData::getAppData()->featureSettings();
  plat::Value::Dictionary params;
  params.set(key("Alpha"), plat::Value(double(store->gradientOpacity())));
  params.set(key("BlendMode"), plat::Value(int64_t(store->gradientBlendMode())));
  addShapeParams(params);
  params.set(key("Aspect"), plat::Value(double(layerAspect())));
  return params;
}
