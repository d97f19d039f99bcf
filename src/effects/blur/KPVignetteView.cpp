/*
 * Outlines the vignette's ellipse and lets the scale gesture change its radius. The radius lives
 * in the store, not in the view: scaleBy() writes it, ellipseRect() reads it back for drawing, and
 * publishParams() sends it with the panel's three values.
 */
#include "effects/blur/KPVignetteView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

}  // namespace

KPVignetteView::KPVignetteView(plat::Rect frame) : KPCanvasHandleView({.panMinTouches = 0}, frame) {}

KPVignetteView::~KPVignetteView() {
  store()->resetVignette();
}

// The radius is clamped after scaling: 1.0 scaled by 1.5 ends at 1.3. The lower limit also keeps
// it above zero, which matters because the filter divides by it.
void KPVignetteView::scaleBy(float factor) {
  store()->setVignetteRadius(std::clamp(store()->vignetteRadius() * factor, kMinRadius, kMaxRadius));
}

void KPVignetteView::publishParams() {
  publishStoreKeys({"vignetteBrightness", "vignetteFade", "vignetteBlur", "vignetteRadius"});
}

// Maps the layer's origin and the ends of its two unit sides to view points, then shrinks or grows
// that box about its centre. A 200-point width at radius 0.6 becomes 120, inset by 40 on each
// side. Without the UI interface the unit square itself is used.
plat::Rect KPVignetteView::ellipseRect() const {
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  Point p0{0, 0}, px{1, 0}, py{0, 1};
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) {
    p0 = ui->convertBlendInfoPointToViewPointForBlendInfo(p0, placement);
    px = ui->convertBlendInfoPointToViewPointForBlendInfo(px, placement);
    py = ui->convertBlendInfoPointToViewPointForBlendInfo(py, placement);
  }
  const double w = px.x - p0.x, h = py.y - p0.y;
  const double radius = store()->vignetteRadius();
  const double width = w * radius, height = h * radius;
  return {p0.x + (w - width) / 2, p0.y + (h - height) / 2, width, height};
}

void KPVignetteView::draw(plat::graphics::GraphicsContext& context) {
  if (zoomEnabled()) return;
  const plat::Rect box = ellipseRect();
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // Moving the origin to the ellipse's centre before rotating makes it turn in place; the path is
  // therefore built around (0, 0).
  context.translateBy(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
  context.rotateBy(double(KPGradientToolView::layerPlacement().angle));
  KPGradientToolView::strokeTwice(
      context,
      plat::graphics::Path::ellipseInRect(
          {-box.size.width / 2, -box.size.height / 2, box.size.width, box.size.height}),
      0.6);
}
