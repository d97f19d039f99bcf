/*
 * Holds what the shape painters share: the live style of the shape being edited, the conversions
 * between view, layer and image points, the shadow rule and the choice of painter for a tool ID. A
 * stored shape takes the static path, where a new painter is made from its tool ID and draws the
 * record at the size given. A shape being edited lives in the painter's fields: updateShapeData()
 * fills them from a record and getBasicCurrentParamsForToolID() writes them back into one. Shadows
 * have two routes, one measured on the bitmap and one on the layer as it lies in the view.
 */
#include "shapes/KPShapePainter.h"

#include <cmath>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/View.h"
#include "shapes/KPShapeArrowPainter.h"
#include "shapes/KPShapeCurvedArrowPainter.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeLinePainter.h"
#include "shapes/KPShapeRectPainter.h"
#include "shapes/KPShapeVectorPainter.h"

using plat::graphics::Color;
using plat::graphics::GraphicsContext;

namespace {

constexpr float kNearDistance = 20.0f;
constexpr float kHandleDiameter = 18.0f;
// Shadow offsets are centred on 0.5 and scaled by the diagonal. With a diagonal of 800, an offset
// of 1 moves the shadow by 0.5 * 800 / 40 = 10, 0.5 leaves it in place and 0 moves it by -10.
constexpr double kShadowOffsetUnits = 40;
constexpr double kShadowBlurUnits = 100;
constexpr double kVisibleShadowAlpha = 0.0001;

}  // namespace

std::optional<plat::graphics::Image> KPShapePainter::getImage() const {
  return std::nullopt;
}

// ---- records

std::shared_ptr<KPShapeData> KPShapePainter::getBasicCurrentParamsForToolID(int32_t toolID) const {
  // Only the style is filled in here. The points, size, zoom and vector ID keep the values of a
  // new record until someone sets them.
  auto data = std::make_shared<KPShapeData>();
  data->setShapeToolID(toolID);
  data->setStrokeColor(strokeColor_);
  data->setOpacity(opacity_);
  data->setFill(fill_);
  data->setSymmetry(symmetry_);
  data->setShadowOpacity(shadowOpacity_);
  data->setShadowBlurRadius(shadowBlurAmount_);
  data->setShadowOffset(shadowOffset_);
  data->setStrokeWidth(strokeWidth_);
  data->setShadowColor(shadowColor_);
  // The original zoom counts only while a shape is selected; otherwise the record carries 0.
  data->setOriginalZoom(selectedShape_ ? originalZoom_ : 0);
  return data;
}

bool KPShapePainter::areParamsEqual(const KPShapeData& data) const {
  const auto current = getCurrentShapeData();
  // With no current record the answer is false, whatever is asked about.
  return current && current->isEqualToShapeData(data);
}

// The record is not read here; its style comes in through updateShapeData(). This only raises the
// three state flags and asks for a new layout.
void KPShapePainter::activate(const KPShapeData&) {
  shapeCreated_ = true;
  shapeFloating_ = true;
  selectedShape_ = true;
  relayout();
}

void KPShapePainter::updateShapeData(const KPShapeData& data) {
  strokeColor_ = data.strokeColor();
  strokeWidth_ = data.strokeWidth();
  opacity_ = data.opacity();
  originalZoom_ = data.originalZoom();
  fill_ = data.fill();
  // Symmetry goes through its setter, while the other values are written straight to the fields.
  // Nothing here asks for a redraw.
  setSymmetry(data.symmetry());
  shadowOffset_ = data.shadowOffset();
  shadowColor_ = data.shadowColor();
  shadowOpacity_ = data.shadowOpacity();
  shadowBlurAmount_ = data.shadowBlurRadius();
}

void KPShapePainter::removeCurrentShape() {
  selectedShape_ = false;
  shapeCreated_ = false;
  shapeFloating_ = false;
  // The shadow goes back to the tool's stored settings before the redraw is requested.
  resetAllParams();
  redisplay();
}

void KPShapePainter::resetAllParams() {
  const auto store = oZAppData::getAppData()->featureSettings();
  // Without a store the shadow values stay as they were. Stroke, opacity, fill and symmetry are
  // left alone in either case.
  if (!store) return;
  shadowOpacity_ = store->shapeShadowOpacity();
  shadowBlurAmount_ = store->shapeShadowBlurAmount();
  shadowOffset_ = {store->shapeShadowOffsetX(), store->shapeShadowOffsetY()};
  shadowColor_ = store->shapeShadowColor();
}

// ---- services

bool KPShapePainter::isPointNearPoint2(plat::Point a, plat::Point b) {
  // The limit is inclusive: a distance of exactly 20 still counts as near.
  return oZUtility::distanceOfPointFromPoint(a, b) <= kNearDistance;
}

plat::Point KPShapePainter::viewPointToNormalizedPoint(plat::Point point) const {
  const auto view = theView();
  if (!view) return point;
  const plat::Size size = view->bounds().size;
  // In a view of 200 by 100, the point (50, 50) becomes (0.25, 0.5). normalizedPointToViewPoint()
  // is the inverse, and without a view both hand the point back unchanged.
  return {point.x / size.width, point.y / size.height};
}

plat::Point KPShapePainter::normalizedPointToViewPoint(plat::Point point) const {
  const auto view = theView();
  if (!view) return point;
  const plat::Size size = view->bounds().size;
  return {point.x * size.width, point.y * size.height};
}

plat::Point KPShapePainter::layerPointToImagePoint(plat::Point point, plat::Size size) {
  return {point.x * size.width, point.y * size.height};
}

oZBlendInfo KPShapePainter::getCurrentBlendInfo() {
  const auto data = oZAppData::getAppData();
  const auto layer = data->getCurrentLayer();
  if (!layer) {
    oZBlendInfo none{};
    none.blendMode = 0;
    return none;
  }
  // A layer viewed alone is shown with the default placement, so its own angle must not turn the
  // live shadow then.
  if (data->viewOnlyLayer()) return oZBlendInfoMakeDefault();
  return layer->blendInfo();
}

double KPShapePainter::liveZoom() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // Without the interface the zoom is 0, so a caller that divides by it has to test for that
  // first.
  return ui ? ui->zoomInfo().zoomScale : 0.0;
}

void KPShapePainter::redisplay() const {
  if (const auto view = theView()) view->setNeedsDisplay();
}

void KPShapePainter::relayout() const {
  if (const auto view = theView()) view->setNeedsLayout();
}

plat::Point KPShapePainter::layerPointOfViewPoint(plat::Point point) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // A missing interface and a failed conversion both end as an empty optional, so one fallback
  // serves the two cases.
  if (const auto layerPoint = ui ? ui->convertViewPointToCurrentLayerPoint(point) : std::nullopt)
    return *layerPoint;
  plat::logWarning("A shape is edited without a current layer; the view point is kept");
  return point;
}

plat::Point KPShapePainter::viewPointOfLayerPoint(plat::Point point) {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (const auto viewPoint = ui ? ui->convertCurrentLayerPointToViewPoint(point) : std::nullopt)
    return *viewPoint;
  plat::logWarning("A shape is drawn without a current layer; the layer point is kept");
  return point;
}

// ---- shadow rule

KPShapePainter::Shadow KPShapePainter::liveShadow() const {
  // The separate opacity replaces the alpha of the stored colour, here and in shadowOfRecord(), so
  // that live and stored shapes follow the same rule.
  return {shadowColor_.withAlpha(shadowOpacity_), shadowBlurAmount_, shadowOffset_};
}

KPShapePainter::Shadow KPShapePainter::shadowOfRecord(const KPShapeData& data) {
  return {data.shadowColor().withAlpha(data.shadowOpacity()), data.shadowBlurRadius(), data.shadowOffset()};
}

void KPShapePainter::setShadowOnBitmap(GraphicsContext& context, const Shadow& shadow,
                                       plat::Size bitmapSize) {
  // A shadow this faint is switched off explicitly, because the context would otherwise keep the
  // shadow set for an earlier shape.
  if (shadow.color.alpha <= kVisibleShadowAlpha) {
    context.setShadow({0, 0}, 0, shadow.color);
    return;
  }
  // Measuring by the diagonal keeps the shadow in proportion at every bitmap size. For 300 by 400
  // the diagonal is 500, so an offset width of 0.9 gives 0.4 * 500 / 40 = 5 and a blur of 2 gives
  // 500 * 2 / 100 = 10.
  const double diagonal = static_cast<float>(std::hypot(bitmapSize.width, bitmapSize.height));
  const double tx = (shadow.offset.width - 0.5) * diagonal / kShadowOffsetUnits;
  const double ty = (shadow.offset.height - 0.5) * diagonal / kShadowOffsetUnits;
  // The bitmap's base space grows upwards under the flip its owner made.
  context.setShadow({tx, -ty}, diagonal * shadow.blur / kShadowBlurUnits, shadow.color);
}

void KPShapePainter::setShadowLive(GraphicsContext& context, const Shadow& shadow) {
  const plat::Point origin = viewPointOfLayerPoint({0, 0});
  const plat::Point corner = viewPointOfLayerPoint({1, 1});
  // The diagonal is taken between the layer's corners as they lie in the view, so the live shadow
  // grows and shrinks with the zoom.
  const double diagonal = oZUtility::distanceOfPointFromPoint(origin, corner);
  const double tx = (shadow.offset.width - 0.5) * diagonal / kShadowOffsetUnits;
  const double ty = (shadow.offset.height - 0.5) * diagonal / kShadowOffsetUnits;
  // The shadow turns with the layer on the canvas.
  const float angle = getCurrentBlendInfo().angle;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // This is a plain rotation with the angle in radians: at a quarter turn, an offset of (5, 0)
  // becomes (0, 5). Unlike the bitmap route, y is not negated.
  context.setShadow({c * tx - s * ty, s * tx + c * ty}, diagonal * shadow.blur / kShadowBlurUnits,
                    shadow.color);
}

// ---- drawing

void KPShapePainter::drawOnContextWithShapeData(plat::graphics::BitmapContext& context,
                                                const KPShapeData& data) {
  drawOnContextOfSizeWithShapeData(context, {double(context.width()), double(context.height())}, data);
}

void KPShapePainter::drawControlLayerPointOnContextAtScale(GraphicsContext& context, plat::Point point,
                                                           float scale) {
  // The scale multiplies the diameter, the border and the inset together. At scale 2 the disc is
  // 36 wide, its fill 32 and its white border 2.
  const double diameter = kHandleDiameter * scale;
  const plat::Rect disc{point.x - diameter / 2, point.y - diameter / 2, diameter, diameter};
  context.setFillColor(oZSettings::getSettings().getSchemeColorWithAlpha(1.0));
  context.fillEllipseInRect(
      {disc.origin.x + scale, disc.origin.y + scale, diameter - 2.0 * scale, diameter - 2.0 * scale});
  context.setLineWidth(scale);
  context.setStrokeColor(Color::white());
  context.stroke(plat::graphics::Path::ellipseInRect(disc));
}

// ---- class entry points

std::shared_ptr<KPShapePainter> KPShapePainter::toolForToolID(int32_t toolID) {
  switch (toolID) {
    case KPShapeData::kLineToolID:
      return std::make_shared<KPShapeLinePainter>();
    case KPShapeData::kArrowToolID:
      return std::make_shared<KPShapeArrowPainter>();
    case KPShapeCurvedArrowPainter::kToolID:
      return std::make_shared<KPShapeCurvedArrowPainter>();
    case 3:
    case 4:
    case 5:
    case 6: {
      auto painter = std::make_shared<KPShapeRectPainter>();
      // One class serves all four box shapes, so it has to be told which one to draw.
      painter->setToolID(toolID);
      return painter;
    }
    default: {
      auto painter = std::make_shared<KPShapeVectorPainter>();
      // Stock figures count from 0: tool ID 7 gives vector type 0 and tool ID 60 gives 53. The
      // record's own vector ID plays no part in this choice.
      painter->setVectorType(toolID - KPShapeData::kFirstFigureToolID);
      return painter;
    }
  }
}

void KPShapePainter::applyShapeDataOnContextOfSize(const KPShapeData& data, GraphicsContext& context,
                                                   plat::Size size) {
  // Each call makes its own painter, so drawing a stored shape leaves the state of the one being
  // edited untouched. toolForToolID() returns a painter on every path, so the result needs no null
  // test.
  toolForToolID(data.shapeToolID())->drawOnContextOfSizeWithShapeData(context, size, data);
}

void KPShapePainter::applyShapeDataOnContext(const KPShapeData& data,
                                             plat::graphics::BitmapContext& context) {
  applyShapeDataOnContextOfSize(data, context, {double(context.width()), double(context.height())});
}

bool KPShapePainter::isPointOnShapeOfToolWithShapeDataOfContext(
    plat::Point point, const KPShapeData& data, const plat::graphics::BitmapContext& context) {
  return toolForToolID(data.shapeToolID())->isPointOnShapeWithShapeDataOfContext(point, data, context);
}
