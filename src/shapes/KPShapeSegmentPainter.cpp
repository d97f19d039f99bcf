#include "shapes/KPShapeSegmentPainter.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainterDelegate.h"

namespace ui = plat::ui;
using plat::Point;

namespace {

constexpr float kHitDistance = 20.0f;

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

bool isEnd(ui::GestureState state) {
  return state == ui::GestureState::Ended || state == ui::GestureState::Cancelled ||
         state == ui::GestureState::Failed;
}

}  // namespace

// ---- records

std::shared_ptr<KPShapeData> KPShapeSegmentPainter::getCurrentShapeData() const {
  auto data = getBasicCurrentParamsForToolID(toolID());
  data->setPoint1(startPoint_);
  data->setPoint2(endPoint_);
  return data;
}

void KPShapeSegmentPainter::activate(const KPShapeData& data) {
  updateShapeData(data);
  KPShapePainter::activate(data);
}

void KPShapeSegmentPainter::updateShapeData(const KPShapeData& data) {
  KPShapePainter::updateShapeData(data);
  startPoint_ = data.point1();
  endPoint_ = data.point2();
}

// ---- gestures

void KPShapeSegmentPainter::endGesture() {
  --touchCount_;
  if (!shapeCreated()) return;
  if (const auto listener = delegate()) listener->shapeTransformed(getCurrentShapeData());
}

void KPShapeSegmentPainter::move(ui::PanGestureRecognizer& gesture) {
  const Point t = gesture.translationInView(theView().get());
  if (gesture.state() == ui::GestureState::Began) {
    lastTransPoint_ = t;
    ++touchCount_;
    return;
  }
  if (isEnd(gesture.state())) {
    lastTransPoint_ = t;
    endGesture();
    return;
  }
  if (shapeCreated()) {
    moveEndsInView(
        {static_cast<float>(t.x - lastTransPoint_.x), static_cast<float>(t.y - lastTransPoint_.y)});
    redisplay();
  }
  lastTransPoint_ = t;
}

void KPShapeSegmentPainter::scale(ui::PinchGestureRecognizer& gesture) {
  if (isEnd(gesture.state())) {
    lastScale_ = 1;
    endGesture();
    return;
  }
  if (gesture.state() == ui::GestureState::Began) {
    ++touchCount_;
    lastScale_ = 1;
    gestureCenter_ = gesture.locationInView(theView().get());
  }
  const double p = gesture.scale();
  if (shapeCreated()) {
    transformEndsAboutMidpoint(static_cast<float>(p - lastScale_ + 1), 0);
    redisplay();
  }
  lastScale_ = p;
}

void KPShapeSegmentPainter::rotate(ui::RotationGestureRecognizer& gesture) {
  if (isEnd(gesture.state())) {
    lastRotation_ = 0;
    endGesture();
    return;
  }
  const double r = gesture.rotation();
  if (gesture.state() == ui::GestureState::Began) {
    ++touchCount_;
    lastRotation_ = r;
    gestureCenter_ = gesture.locationInView(theView().get());
  }
  if (shapeCreated()) {
    transformEndsAboutMidpoint(1, static_cast<float>(r - lastRotation_));
    redisplay();
  }
  lastRotation_ = r;
}

void KPShapeSegmentPainter::moveEndsInView(Point delta) {
  for (Point* end : gesturePoints()) {
    const Point view = viewPointOfLayerPoint(*end);
    *end = layerPointOfViewPoint({view.x + delta.x, view.y + delta.y});
  }
}

// The segment keeps its midpoint; where the fingers are plays no part.
void KPShapeSegmentPainter::transformEndsAboutMidpoint(float scale, float angle) {
  const Point start = viewPointOfLayerPoint(startPoint_);
  const Point end = viewPointOfLayerPoint(endPoint_);
  const Point middle = midpoint(start, end);
  const auto transformed = [&](Point p) {
    if (angle != 0) return oZUtility::rotatePointWithMidPointWithAngle(p, middle, angle);
    return oZUtility::scalePointFromPointWithScale(p, middle, scale);
  };
  for (Point* point : gesturePoints())
    *point = layerPointOfViewPoint(transformed(viewPointOfLayerPoint(*point)));
}

std::vector<Point*> KPShapeSegmentPainter::gesturePoints() {
  return {&startPoint_, &endPoint_};
}

// ---- touches

int KPShapeSegmentPainter::handleNearViewPoint(Point point) const {
  if (isPointNearPoint2(point, viewPointOfLayerPoint(startPoint_))) return kStartHandle;
  if (isPointNearPoint2(point, viewPointOfLayerPoint(endPoint_))) return kEndHandle;
  return kNoHandle;
}

void KPShapeSegmentPainter::moveHandleTo(int handle, Point layerPoint) {
  if (handle == kStartHandle) startPoint_ = layerPoint;
  if (handle == kEndHandle) endPoint_ = layerPoint;
}

Point KPShapeSegmentPainter::touchPoint(const ui::TouchList& touches) const {
  return touches.empty() ? Point{} : touches.front()->locationInView(theView().get());
}

void KPShapeSegmentPainter::touchesBeganWithEvent(const ui::TouchList& touches, const ui::Event&) {
  touchCount_ += static_cast<long>(touches.size());
  if (touchCount_ > 1) return;
  currentControlPoint_ = kNoHandle;
  newlyCreated_ = false;
  const Point p = touchPoint(touches);
  if (shapeCreated()) {
    currentControlPoint_ = handleNearViewPoint(p);
  } else {
    startPoint_ = layerPointOfViewPoint(p);
    if (const auto store = oZAppData::getAppData()->featureSettings()) {
      setStrokeColor(store->shapeStrokeColor());
      setStrokeWidth(store->shapeStrokeWidth());
      setOpacity(store->shapeOpacity());
    }
    currentControlPoint_ = kEndHandle;
    redisplay();
    newlyCreated_ = true;
  }
  mMoveCount = 0;
}

void KPShapeSegmentPainter::touchesMovedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (touchCount_ > 1) return;
  ++mMoveCount;
  moveHandleTo(currentControlPoint_, layerPointOfViewPoint(touchPoint(touches)));
  if (mMoveCount == kCreationMoves) {
    setShapeFloating(true);
    if (const auto listener = delegate()) listener->shapeCreated();
  }
  redisplay();
}

bool KPShapeSegmentPainter::touchesEndedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  touchCount_ -= static_cast<long>(touches.size());
  const auto listener = delegate();
  if (shapeCreated()) {
    if (listener) listener->shapeCreated();
    if (mMoveCount > 0 && currentControlPoint_ != kNoHandle) {
      if (listener) listener->shapeTransformed(getCurrentShapeData());
      return true;
    }
    const Point p = touchPoint(touches);
    if (isPointNearPoint2(p, viewPointOfLayerPoint(startPoint_)) ||
        isPointNearPoint2(p, viewPointOfLayerPoint(endPoint_)))
      return true;
    if (listener) listener->shapeAccepted(getCurrentShapeData());
    setShapeFloating(false);
    setShapeCreated(false);
    setSelectedShape(false);
    return true;
  }
  if (mMoveCount < kCreationMoves) return false;
  setShapeCreated(true);
  setShapeFloating(false);
  if (listener) listener->shapeAdded(getCurrentShapeData());
  return true;
}

void KPShapeSegmentPainter::touchesCancelledWithEvent(const ui::TouchList& touches, const ui::Event&) {
  touchCount_ -= static_cast<long>(touches.size());
  if (selectedShape() || !newlyCreated_ || mMoveCount >= kCreationMoves) return;
  setShapeCreated(false);
  setShapeFloating(false);
  setSelectedShape(false);
  if (redisplaysOnCancel()) redisplay();
  if (const auto listener = delegate()) listener->shapeCancelled();
}

// ---- hit test

bool KPShapeSegmentPainter::isPointOnShapeWithShapeDataOfContext(
    Point point, const KPShapeData& data, const plat::graphics::BitmapContext& context) const {
  const plat::Size size{double(context.width()), double(context.height())};
  const double zoom = liveZoom();
  if (zoom <= 0) {
    plat::logWarning("A shape is hit-tested without the canvas zoom; nothing is hit");
    return false;
  }
  const auto threshold = static_cast<float>(kHitDistance * data.scale() / zoom);
  return oZUtility::isPointNearLineP1AndP2ThresholdIntersectingPoint(
      layerPointToImagePoint(point, size), layerPointToImagePoint(data.point1(), size),
      layerPointToImagePoint(data.point2(), size), threshold, nullptr);
}

// ---- drawing

void KPShapeSegmentPainter::drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext& context,
                                                             plat::Size size, const KPShapeData& data) {
  drawOnContextScaleP1P2(context, {.scale = data.scale(),
                                   .p1 = layerPointToImagePoint(data.point1(), size),
                                   .p2 = layerPointToImagePoint(data.point2(), size),
                                   .color = data.strokeColor().withAlpha(data.opacity()),
                                   .width = data.strokeWidth(),
                                   .shadow = shadowOfRecord(data),
                                   .zoom = data.originalZoom() > 0 ? data.originalZoom() : data.zoom(),
                                   .onBuffer = true,
                                   .bitmapSize = size});
}

void KPShapeSegmentPainter::drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context,
                                                        const oZBlendInfo&, float scale) {
  if (!shapeCreated() && !shapeFloating()) return;
  drawOnContextScaleP1P2(context, {.scale = scale,
                                   .p1 = viewPointOfLayerPoint(startPoint_),
                                   .p2 = viewPointOfLayerPoint(endPoint_),
                                   .color = strokeColor().withAlpha(opacity()),
                                   .width = strokeWidth(),
                                   .shadow = liveShadow(),
                                   .zoom = liveZoom(),
                                   .onBuffer = false,
                                   .bitmapSize = {}});
}

void KPShapeSegmentPainter::drawOnContextScaleP1P2(plat::graphics::GraphicsContext& context,
                                                   const Stroke& stroke) const {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(stroke.color);
  context.setLineWidth(stroke.onBuffer ? stroke.scale * stroke.width
                                       : stroke.scale * stroke.width * stroke.zoom);
  if (stroke.onBuffer)
    setShadowOnBitmap(context, stroke.shadow, stroke.bitmapSize);
  else
    setShadowLive(context, stroke.shadow);
  context.setLineCap(plat::graphics::LineCap::Round);
  plat::graphics::Path path;
  addShaft(path, stroke);
  addHead(path, stroke);
  context.stroke(path);
  if (stroke.onBuffer) return;
  context.clearShadow();
  drawControlLayerPointOnContextAtScale(context, stroke.p1, static_cast<float>(stroke.scale));
  drawControlLayerPointOnContextAtScale(context, stroke.p2, static_cast<float>(stroke.scale));
  if (stroke.curveHandle)
    drawControlLayerPointOnContextAtScale(context, *stroke.curveHandle, static_cast<float>(stroke.scale));
}

void KPShapeSegmentPainter::addShaft(plat::graphics::Path& path, const Stroke& stroke) const {
  path.moveTo(stroke.p1);
  path.lineTo(stroke.p2);
}

// ---- parameters

void KPShapeSegmentPainter::takeStyleFromStore() {
  const auto store = oZAppData::getAppData()->featureSettings();
  if (!store) return;
  setStrokeColor(store->shapeStrokeColor());
  setStrokeWidth(store->shapeStrokeWidth());
  setOpacity(store->shapeOpacity());
  setShadowColor(store->shapeShadowColor());
  setShadowOpacity(store->shapeShadowOpacity());
  setShadowOffset({store->shapeShadowOffsetX(), store->shapeShadowOffsetY()});
  setShadowBlurAmount(store->shapeShadowBlurAmount());
}

void KPShapeSegmentPainter::paramsChanging() {
  takeStyleFromStore();
}

void KPShapeSegmentPainter::paramsChanged() {
  takeStyleFromStore();
  if (!shapeCreated()) return;
  if (const auto listener = delegate()) listener->shapeRenderChange(getCurrentShapeData());
}
