/*
 * Draws the stock figures and answers hit tests for them. A figure object paints in a 100 by 100
 * design box, and one drawing routine turns, moves and scales the context so that this box lands
 * on the shape's corners. Stored records and the live shape both go through that routine: a record
 * gives its box as fractions of the bitmap, while the live shape brings its own corners and gets
 * drag handles on top. The vector type and the figure object change together in setVectorType, so
 * a new type has to be set through it.
 */
#include "shapes/KPShapeVectorPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/oZUtility.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPVectorShapeRegistry.h"

using plat::Point;
using plat::graphics::GraphicsContext;

namespace {

// Handles are drawn once the design scaling is undone, so this radius is in units of the live
// context and does not grow with the box.
constexpr float kHandleRadius = 9;
constexpr double kDesignBox = 100;
// A box side below this (pixels or view points) has no extent to draw in:
// a drag back to its start leaves at most rounding noise.
constexpr double kLeastSide = 1e-3;

}  // namespace

// Sets both IDs because both are read: drawing a record takes the type from the tool ID, while
// updateShapeData takes it from the vector ID. Type 0 gives tool ID 7 and vector ID 0. Centre and
// size are fractions of the target, so the record fits a cell of any size.
std::shared_ptr<KPShapeData> KPShapeVectorPainter::getDefaultParamsForVectorType(int32_t type) {
  auto data = std::make_shared<KPShapeData>();
  data->setShapeToolID(type + KPShapeData::kFirstFigureToolID);
  data->setVectorID(type);
  data->setCenter({0.5, 0.5});
  data->setSize({0.9, 0.9});
  data->setAngle(0);
  data->setStrokeWidth(1);
  data->setZoom(1);
  data->setScale(1);
  data->setFill(false);
  data->setSymmetry(false);
  return data;
}

// Type 0 looks up "KPVectorShape1", type 7 "KPVectorShape8". The range is not checked here; a
// missing figure leaves the pointer null, which the drawing code and offersFillHandle test for.
void KPShapeVectorPainter::setVectorType(int32_t type) {
  vectorType_ = type;
  vectorPainter_ = KPVectorShapeRegistry::makeFigureNamed("KPVectorShape" + std::to_string(type + 1));
}

int32_t KPShapeVectorPainter::toolID() const {
  return vectorType_ + KPShapeData::kFirstFigureToolID;
}

// The record must carry the vector ID, since updateShapeData rebuilds the figure from it when the
// record comes back.
std::shared_ptr<KPShapeData> KPShapeVectorPainter::getCurrentShapeData() const {
  auto data = KPShapeBoxPainter::getCurrentShapeData();
  data->setVectorID(vectorType_);
  return data;
}

// Makes a new figure object even when the type stays the same.
void KPShapeVectorPainter::updateShapeData(const KPShapeData& data) {
  KPShapeBoxPainter::updateShapeData(data);
  setVectorType(data.vectorID());
}

void KPShapeVectorPainter::storeCornerDrag(Point centerView, double width, double height) {
  // Past the opposite corner the finger holds the mirrored corner.
  int handle = currentControlPoint();
  // Both tables are indexed by handle number and rely on the corners being numbered 3 to 6 as top
  // left, top right, bottom right, bottom left. The leading zeros fill the places of the lower
  // numbers.
  if (width < 0) {
    constexpr int kAcross[] = {0, 0, 0, kTopRight, kTopLeft, kBottomLeft, kBottomRight};
    handle = kAcross[handle];
  }
  // Starts from the handle the width step may already have swapped, so a drag past both sides ends
  // at the diagonal corner: top left becomes top right, then bottom right.
  if (height < 0) {
    constexpr int kUpDown[] = {0, 0, 0, kBottomLeft, kBottomRight, kTopRight, kTopLeft};
    handle = kUpDown[handle];
  }
  // The base class gets the extents without their sign; the swapped handle is what remembers the
  // direction of the drag.
  setCurrentControlPoint(handle);
  KPShapeBoxPainter::storeCornerDrag(centerView, std::abs(width), std::abs(height));
}

// ---- hit test

namespace {

// The whole turned box counts, left and top edges in, right and bottom out.
bool isPointInTurnedBox(Point point, Point center, plat::Size size, double angle, plat::Size bitmap) {
  const Point c{center.x * bitmap.width, center.y * bitmap.height};
  // Unturned, the point stays exact: the edges' rule holds to the pixel.
  const Point image{point.x * bitmap.width, point.y * bitmap.height};
  // Turning the point back by the shape's angle lets the test use an upright box. The turn is done
  // in pixels, because in fractions of a bitmap that is not square it would skew the box.
  const Point p =
      angle == 0 ? image : oZUtility::rotatePointWithMidPointWithAngle(image, c, static_cast<float>(-angle));
  // On a 200 by 100 bitmap, a box centred at (0.5, 0.5) with size 0.9 by 0.9 spans x from 10 to
  // 190 and y from 5 to 95; x = 10 hits and x = 190 does not.
  const double w = size.width * bitmap.width;
  const double h = size.height * bitmap.height;
  return plat::Rect{c.x - w / 2, c.y - h / 2, w, h}.contains(p);
}

}  // namespace

bool KPShapeVectorPainter::isPointOnShapeWithShapeDataOfContext(
    Point point, const KPShapeData& data, const plat::graphics::BitmapContext& context) const {
  return isPointInTurnedBox(point, data.center(), data.size(), data.angle(),
                            {double(context.width()), double(context.height())});
}

bool KPShapeVectorPainter::isPointOnShapeWithParamsOfContext(Point point, const plat::Value& params,
                                                             const plat::graphics::BitmapContext& context) {
  // A key that is absent reads as 0, so a dictionary without sizes gives an empty box.
  const auto number = [&params](const char* key) {
    const plat::Value* value = params.find(key);
    return double(static_cast<float>(value ? value->asDouble() : 0.0));
  };
  return isPointInTurnedBox(point, {number("centerX"), number("centerY")}, {number("sizeX"), number("sizeY")},
                            number("angle"), {double(context.width()), double(context.height())});
}

// ---- drawing

void KPShapeVectorPainter::drawOnContextOfSizeWithShapeData(GraphicsContext& context, plat::Size size,
                                                            const KPShapeData& data) {
  // The figure follows the record's tool ID. Drawing a record of another type leaves this painter
  // set to that type afterwards.
  const int32_t type = data.shapeToolID() - KPShapeData::kFirstFigureToolID;
  if (type != vectorType_) setVectorType(type);
  const Point c = layerPointToImagePoint(data.center(), size);
  const double hw = data.size().width * size.width / 2;
  const double hh = data.size().height * size.height / 2;
  const auto color = data.strokeColor();
  // A filled figure gets a stroke of alpha 0, so that only its inside shows; the fill colour keeps
  // the opacity either way, and the fill flag tells the figure which to use.
  drawOnContextScaleP1P2(context, {.scale = data.scale(),
                                   .p1 = {c.x - hw, c.y - hh},
                                   .p2 = {c.x + hw, c.y + hh},
                                   .strokeColor = color.withAlpha(data.fill() ? 0 : data.opacity()),
                                   .fillColor = color.withAlpha(data.opacity()),
                                   .width = data.strokeWidth(),
                                   .fill = data.fill(),
                                   .angle = data.angle(),
                                   .shadow = shadowOfRecord(data),
                                   .zoom = data.originalZoom() > 0 ? data.originalZoom() : data.zoom(),
                                   .onBuffer = true,
                                   .bitmapSize = size});
}

void KPShapeVectorPainter::drawOnContextBlendInfoScale(GraphicsContext& context, const oZBlendInfo&,
                                                       float scale) {
  // Without a created or floating shape there is no box to draw, and no handles either.
  if (!shapeCreated() && !shapeFloating()) return;
  const LiveBox box = liveBox();
  const auto color = strokeColor();
  drawOnContextScaleP1P2(context, {.scale = scale,
                                   .p1 = box.p1,
                                   .p2 = box.p2,
                                   .strokeColor = color.withAlpha(fill() ? 0 : opacity()),
                                   .fillColor = color.withAlpha(opacity()),
                                   .width = strokeWidth(),
                                   .fill = fill(),
                                   .angle = angle() + getCurrentBlendInfo().angle,
                                   .shadow = liveShadow(),
                                   .zoom = liveZoom(),
                                   .onBuffer = false,
                                   .bitmapSize = {}});
}

void KPShapeVectorPainter::drawOnContextScaleP1P2(GraphicsContext& context, const Figure& figure) const {
  // Undoes the turn, the colours and the line cap on each way out, including the early return for
  // buffers.
  GraphicsContext::StateSaver turn(context);
  context.setLineCap(plat::graphics::LineCap::Round);
  const Point c{(figure.p1.x + figure.p2.x) / 2, (figure.p1.y + figure.p2.y) / 2};
  // Moves the origin to the box's centre, turns, and moves it back, so the box spins in place and
  // not around the context's origin.
  context.translateBy(c.x, c.y);
  context.rotateBy(figure.angle);
  context.translateBy(-c.x, -c.y);
  const double sx = (figure.p2.x - figure.p1.x) / kDesignBox;
  const double sy = (figure.p2.y - figure.p1.y) / kDesignBox;
  context.setStrokeColor(figure.strokeColor);
  context.setFillColor(figure.fillColor);
  // A box of no extent has no design box to map: no figure in it.
  const double larger = std::max(std::abs(sx), std::abs(sy));
  // A NaN side fails these comparisons, and the finite check below stops an infinite one. Absolute
  // values let a box with swapped corners through.
  const bool extent = std::abs(sx) * kDesignBox >= kLeastSide && std::abs(sy) * kDesignBox >= kLeastSide;
  if (vectorPainter_ && extent && std::isfinite(larger)) {
    GraphicsContext::StateSaver design(context);
    context.translateBy(figure.p1.x, figure.p1.y);
    context.scaleBy(sx, sy);
    // The stroke is scaled along with the figure, so its width is divided by the larger scale
    // first. For a 300 by 150 box the scales are 3 and 1.5: a wanted width of 6 becomes 2 design
    // units, which shows as 6 across and 3 down.
    const double width =
        (figure.onBuffer ? figure.scale * figure.width : figure.scale * figure.width * figure.zoom) / larger;
    if (figure.onBuffer)
      setShadowOnBitmap(context, figure.shadow, figure.bitmapSize);
    else
      setShadowLive(context, figure.shadow);
    vectorPainter_->paintOnStrokeColorFillColorWidthFill(context, figure.strokeColor, figure.fillColor, width,
                                                         figure.fill);
  }
  // A buffer holds finished artwork, so handles are left to the live drawing.
  if (figure.onBuffer) return;
  // Keeps a shadow that was set on the context before this call off the handles.
  context.clearShadow();
  const auto handle = [&context](Point at, const char* image) {
    drawBitmapOnContaxtAtPointOfRadiusWithAngle(tintedHandleImage(image), context, at, kHandleRadius, 0);
    drawCircleOnContextAtPointOfRadiusWithZoomScale(context, at, kHandleRadius, 1);
  };
  // The turn is still in force, so the handles sit on the turned corners although the points given
  // are those of the upright box.
  handle(figure.p1, "transformSizeIndicator2");
  handle(figure.p2, "transformSizeIndicator2");
  handle({figure.p2.x, figure.p1.y}, "transformSizeIndicator1");
  handle({figure.p1.x, figure.p2.y}, "transformSizeIndicator1");
  // Halfway between the top edge and the centre: with the top at y = 100 and the centre at 200, it
  // sits at 150.
  if (offersFillHandle()) handle({c.x, (figure.p1.y + c.y) / 2}, "fillIndicator");
}

void KPShapeVectorPainter::drawCircleOnContextAtPointOfRadiusWithZoomScale(GraphicsContext& context,
                                                                           Point point, float radius,
                                                                           double) {
  // Has to follow the handle's image: this mode keeps what is already drawn and puts white behind
  // it.
  context.setBlendMode(plat::graphics::BlendMode::DestinationAtop);
  context.setFillColor(plat::graphics::Color::white());
  context.fillEllipseInRect({point.x - radius, point.y - radius, 2.0 * radius, 2.0 * radius});
  // Leaves the context in normal mode with a white fill, not with its earlier values; the state
  // saver in drawOnContextScaleP1P2 restores those.
  context.setBlendMode(plat::graphics::BlendMode::Normal);
}
