/*
 * Keeps no centre of its own: drawing and dragging both start from the stored centre, converted
 * from current-layer coordinates to view points, and a drag writes its result back through the
 * inverse conversion.
 */
#include "effects/light/KPRadialShadowView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"

KPRadialShadowView::KPRadialShadowView(plat::Rect frame)
    : KPShadowEffectView(frame, {"radialShadowCenter"}, &oZFeatureSettingsStore::resetRadialShadow) {}

plat::Point KPRadialShadowView::centerInView() const {
  const plat::Point center = oZAppData::getAppData()->featureSettings()->radialShadowCenter();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // With no interface, or when the conversion fails, the layer value is returned unconverted.
  return ui ? ui->convertCurrentLayerPointToViewPoint(center).value_or(center) : center;
}

void KPRadialShadowView::dragHandleBy(plat::Point delta) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const plat::Point at = centerInView();
  // A failed conversion drops this movement and leaves the stored centre alone.
  if (const auto moved = ui->convertViewPointToCurrentLayerPoint({at.x + delta.x, at.y + delta.y}))
    oZAppData::getAppData()->featureSettings()->setRadialShadowCenter(*moved);
}

void KPRadialShadowView::draw(plat::graphics::GraphicsContext& context) {
  drawKnob(context, centerInView());
}
