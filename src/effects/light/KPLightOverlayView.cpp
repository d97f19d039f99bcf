/*
 * Turns canvas gestures into the stored scale, angle and offset of the light, and draws a circle
 * showing where it lies. The view keeps no placement of its own: the gesture overrides write to
 * the shared settings store, and circleCenter and circleDiameter read it back for each draw. The
 * offset is stored in layer coordinates, so moving and drawing both convert through the data UI
 * interface, and without that interface a move is ignored and the diameter is 0.
 */
#include "effects/light/KPLightOverlayView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

using plat::Point;
using plat::graphics::Color;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

plat::Size currentLayerSize() {
  const auto layer = oZAppData::getAppData()->layerStack().getCurrentLayer();
  // The 1 by 1 fallback keeps the aspect ratios in circleCenter from dividing by zero when there
  // is no layer or image.
  return layer && layer->image() ? layer->image()->size() : plat::Size{1, 1};
}

}  // namespace

KPLightOverlayView::KPLightOverlayView(plat::Rect frame)
    : KPCanvasHandleView(
          {.rotation = true, .panMinTouches = 1}, frame,
          std::vector<std::string_view>{"lightOverlayAmount", "lightOverlayModifyAlpha", "lightOverlayScale",
                                        "lightOverlayOffsetX", "lightOverlayOffsetY", "lightOverlayAngle",
                                        "lightOverlayCatagory", "lightOverlayIndex"},
          true, &oZFeatureSettingsStore::resetLightOverlay) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

KPLightOverlayView::~KPLightOverlayView() {
  setUserInteractionEnabled(false);
  if (!oZAppData::getAppData()->isKovaVersion())
    if (const auto parent = superview()) parent->setUserInteractionEnabled(false);
}

void KPLightOverlayView::scaleBy(float factor) {
  // Multiplies the stored scale, then clamps it: a factor of 2 at scale 3 would give 6 and is held
  // at 3.5.
  store()->setLightOverlayScale(std::clamp(factor * store()->lightOverlayScale(), kMinScale, kMaxScale));
}

void KPLightOverlayView::rotateFromTo(float from, float to) {
  // Adds only the change between the two angles, so the light does not jump to the fingers'
  // absolute angle. The sum is not wrapped to a single turn.
  store()->setLightOverlayAngle(store()->lightOverlayAngle() + to - from);
}

// Applies the drag in view space, where finger distances are measured, and converts the result
// back to layer coordinates. If that last conversion fails, the stored offset stays as it was.
void KPLightOverlayView::moveFromTo(Point from, Point to) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  const Point offset{store()->lightOverlayOffsetX(), store()->lightOverlayOffsetY()};
  const Point view = ui->convertCurrentLayerPointToViewPoint(offset).value_or(offset);
  const Point moved{float(view.x) + float(to.x - from.x), float(view.y) + float(to.y - from.y)};
  if (const auto layerPoint = ui->convertViewPointToCurrentLayerPoint(moved)) {
    store()->setLightOverlayOffsetX(float(layerPoint->x));
    store()->setLightOverlayOffsetY(float(layerPoint->y));
  }
}

// Measures the layer's shorter side in view units by converting its unit corners, then multiplies
// by the scale. A portrait layer shown 300 wide and 400 high at scale 0.5 gives 150. A square
// layer uses its height.
double KPLightOverlayView::circleDiameter() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return 0;
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  const Point p00 = ui->convertBlendInfoPointToViewPointForBlendInfo({0, 0}, placement);
  const Point p10 = ui->convertBlendInfoPointToViewPointForBlendInfo({1, 0}, placement);
  const Point p01 = ui->convertBlendInfoPointToViewPointForBlendInfo({0, 1}, placement);
  const plat::Size size = currentLayerSize();
  return store()->lightOverlayScale() * (size.width < size.height ? p10.x - p00.x : p01.y - p00.y);
}

// Shrinks the offset's distance from the layer's centre along the shorter side by the aspect
// ratio. For a 400 by 200 image, an offset 40 below the centre in the view is drawn 20 below it,
// and x is unchanged.
Point KPLightOverlayView::circleCenter() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const Point offset{store()->lightOverlayOffsetX(), store()->lightOverlayOffsetY()};
  if (!ui) return offset;
  const Point c = ui->convertCurrentLayerPointToViewPoint({0.5, 0.5}).value_or(Point{});
  const Point o = ui->convertCurrentLayerPointToViewPoint(offset).value_or(offset);
  const plat::Size size = currentLayerSize();
  if (size.width >= size.height) return {o.x, c.y + (o.y - c.y) * size.height / size.width};
  return {c.x + (o.x - c.x) * size.width / size.height, o.y};
}

void KPLightOverlayView::draw(plat::graphics::GraphicsContext& context) {
  if (zoomEnabled()) return;
  const double d = circleDiameter();
  const Point centre = circleCenter();
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // The origin is moved before turning, so the rotation is about the circle's centre and the path
  // can be built around zero. The saver restores the context when draw returns.
  context.translateBy(centre.x, centre.y);
  context.rotateBy(KPGradientToolView::layerPlacement().angle);
  const auto circle = plat::graphics::Path::ellipseInRect({-d / 2, -d / 2, d, d});
  context.setFillColor(Color::black(0.3));
  context.fill(circle);
  KPGradientToolView::strokeTwice(context, circle, 0.6);
}
