/*
 * Turns touches into changes of a centre, two distances and an angle, and draws the shape they
 * describe. The shape is kept in layer coordinates while touches and drawing use view coordinates,
 * so nearly every step converts through KPDataUIInterface. touchBegan picks one action, touchMoved
 * applies it to each move, and touchesFinished clears it. Publishing first writes the shape to the
 * store under the names in keys_, which lets another effect reuse the view with its own keys.
 */
#include "effects/blur/KPFocusView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "effects/blur/FocusShapeBlock.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "uikit/KPHandleDrawing.h"

using plat::Point;

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// A missing key reads as 0, the same as a stored 0.
float storeFloat(const char* key) {
  const auto value = store()->valueForKey(key);
  return value ? float(value->asDouble()) : 0.0f;
}

void setStoreFloat(const char* key, float value) {
  store()->setValueForKey(plat::Value(double(value)), key);
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The current layer image's width over height; 1 without one.
double layerImageAspect() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return 1;
  const plat::Size size = layer->image()->size();
  return size.height > 0 ? size.width / size.height : 1;
}

// The saver puts the blend mode back on return; without it the strokes that follow would erase
// instead of draw.
void clearDisc(plat::graphics::GraphicsContext& context, const plat::Rect& box) {
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setBlendMode(plat::graphics::BlendMode::Clear);
  context.fillEllipseInRect(box);
}

}  // namespace

KPFocusView::Keys KPFocusView::focusKeys() {
  return {"focusCenterX",      "focusCenterY",
          "focusAngle",        "focusOuterRadius",
          "focusInnerRadius",  "focusIsForeground",
          "focusShapeType",    "focusAspect",
          {"focusBlurRadius"}, [] { store()->resetFocus(); }};
}

KPFocusView::KPFocusView(plat::Rect frame) : KPFocusView(frame, focusKeys()) {}

KPFocusView::KPFocusView(plat::Rect frame, Keys keys)
    : KPCanvasHandleView({.rotation = true}, frame), keys_(std::move(keys)) {
  mCenterPoint = {storeFloat(keys_.centerX), storeFloat(keys_.centerY)};
  mInnerRadius = storeFloat(keys_.innerRadius);
  mOuterRadius = storeFloat(keys_.outerRadius);
}

KPFocusView::~KPFocusView() {
  // Keys without a reset function leave the store as it is.
  if (keys_.resetStore) keys_.resetStore();
}

// Read from the store on each call and not cached, so a shape picked in the panel counts from the
// next touch or draw.
int KPFocusView::shapeType() const {
  const auto value = store()->valueForKey(keys_.shapeType);
  return value ? int(value->asDouble()) : focusshape::kLinear;
}

Point KPFocusView::centreInView() const {
  return KPDataUIInterface::getDataUIInterface()
      ->convertCurrentLayerPointToViewPoint(mCenterPoint)
      .value_or(mCenterPoint);
}

Point KPFocusView::layerPoint(Point view) const {
  return KPDataUIInterface::getDataUIInterface()->convertViewPointToCurrentLayerPoint(view).value_or(view);
}

// Layer y grows downwards, so a positive distance lies above the centre: with the centre at (0.5,
// 0.5), dx 0 and distance 0.2 give (0.5, 0.3). The turn comes after the conversion, in view space,
// so the layer's aspect does not skew the angle.
Point KPFocusView::shapePointInView(double dx, double distance) const {
  const Point at{mCenterPoint.x + dx, mCenterPoint.y - distance};
  const Point view =
      KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(at).value_or(at);
  return oZUtility::rotatePointWithMidPointWithAngle(view, centreInView(), mRotationAngle);
}

int KPFocusView::getActionAtPoint(Point p) const {
  const Point c = centreInView();
  // Turning the touch back by the shape's angle lets the tests below treat the shape as upright.
  const Point q = oZUtility::rotatePointWithMidPointWithAngle(p, c, -mRotationAngle);
  const int shape = shapeType();
  double d;
  if (shape == focusshape::kLinear || shape == focusshape::kBilinear) {
    // Signed on purpose: for the single band a touch below the centre line is negative, so with
    // distances of 0 or more it passes both drag tests and reaches the centre tests.
    d = mCenterPoint.y - layerPoint(q).y;
  } else {
    // Scaling x by the aspect measures both axes in layer heights: on a layer twice as wide as
    // high, 0.1 across counts as 0.2. The unturned touch will do, since a turn does not change a
    // circle's radius.
    const double a = layerImageAspect();
    const Point l = layerPoint(p);
    d = std::hypot((l.x - mCenterPoint.x) * a, l.y - mCenterPoint.y);
  }
  // The double band is symmetric, so a touch on either side of the centre counts alike.
  if (shape == focusshape::kBilinear) d = std::abs(d);
  // Tested from the outside in, the first match winning. With inner 0.1 and outer 0.3, a distance
  // of 0.35 drags the outer, 0.2 the inner, and 0.05 goes on to the centre tests, which measure in
  // view points instead of layer units.
  int action;
  if (d > mOuterRadius)
    action = kDragOuter;
  else if (d > mInnerRadius)
    action = kDragInner;
  else if (distance(q, c) < kCentreGrab)
    action = kMoveCentre;
  else if (std::abs(q.y - c.y) < kLineGrab && std::abs(q.x - c.x) <= 2000)
    action = kRotate;
  else
    action = kMoveCentre;
  // The single band's outer distance is derived from its inner one in dragDistances, so it has no
  // drag of its own.
  if (shape == focusshape::kLinear && action == kDragOuter) action = kDragInner;
  return action;
}

double KPFocusView::dragDistance(Point point) const {
  const Point l =
      layerPoint(oZUtility::rotatePointWithMidPointWithAngle(point, centreInView(), -mRotationAngle));
  const int shape = shapeType();
  // Only the part across the band counts, without its sign, so dragging away from the centre line
  // widens the band from either side.
  if (shape == focusshape::kLinear || shape == focusshape::kBilinear) return std::abs(l.y - mCenterPoint.y);
  return distance(l, mCenterPoint);
}

void KPFocusView::dragDistances(Point from, Point to) {
  // Applying the change and not the finger's own distance keeps the edge from jumping to the
  // finger: with inner 0.1, a drag from 0.2 to 0.25 gives 0.15.
  const auto change = float(dragDistance(to) - dragDistance(from));
  if (mActionType == kDragInner) {
    mInnerRadius += change;
    if (shapeType() == focusshape::kLinear) {
      mInnerRadius = std::max(mInnerRadius, 0.0f);
      // Keeps the single band's edge at a fixed width: inner 0.15 gives outer 0.35.
      mOuterRadius = mInnerRadius + kLinearBand;
    } else {
      // Together with the outer clamp below this keeps 0 <= inner <= outer, so one edge stops at
      // the other instead of crossing it.
      mInnerRadius = std::min(std::max(mInnerRadius, 0.0f), mOuterRadius);
    }
  } else {
    mOuterRadius = std::max(mOuterRadius + change, mInnerRadius);
  }
}

void KPFocusView::setCentreFromView(Point centre) {
  mCenterPoint = layerPoint(centre);
}

void KPFocusView::storeShape() {
  setStoreFloat(keys_.centerX, float(mCenterPoint.x));
  setStoreFloat(keys_.centerY, float(mCenterPoint.y));
  setStoreFloat(keys_.innerRadius, mInnerRadius);
  setStoreFloat(keys_.outerRadius, mOuterRadius);
  // The store holds the angle with the opposite sign to mRotationAngle, so code that reads it back
  // must negate it.
  setStoreFloat(keys_.angle, -mRotationAngle);
}

void KPFocusView::publishParams() {
  // Must come first: the keys below are passed by name only, so their values have to be in the
  // store already.
  storeShape();
  plat::Value::Dictionary extra;
  // Any nonzero flag is published as exactly 1.
  extra.set(keys_.isForeground, plat::Value(storeFloat(keys_.isForeground) != 0 ? 1.0 : 0.0));
  extra.set(keys_.shapeType, plat::Value(double(shapeType())));
  extra.set(keys_.aspect, plat::Value(double(KPGradientToolView::layerAspect())));
  std::vector<std::string_view> keys{keys_.centerX, keys_.centerY, keys_.angle, keys_.outerRadius,
                                     keys_.innerRadius};
  keys.insert(keys.end(), keys_.others.begin(), keys_.others.end());
  publishStoreKeys(keys, extra);
}

void KPFocusView::touchBegan(Point point) {
  mActionType = getActionAtPoint(point);
  setNeedsDisplay();
}

void KPFocusView::touchMoved(Point from, Point to) {
  const Point c = centreInView();
  switch (mActionType) {
    case kMoveCentre:
      // Moves the centre by the finger's travel, so it keeps its offset from the finger: a centre
      // at (100, 100) dragged from (120, 110) to (125, 110) goes to (105, 100).
      setCentreFromView({c.x + to.x - from.x, c.y + to.y - from.y});
      break;
    case kDragInner:
    case kDragOuter:
      dragDistances(from, to);
      break;
    case kRotate: {
      // A point far to the right at the centre's height gives both angles the same horizontal
      // reference, which cancels out in the difference and leaves the finger's turn about the
      // centre.
      const Point far{double(INT_MAX), c.y};
      mRotationAngle += oZUtility::angleOfVertexFromPointAndPoint(c, from, far) -
                        oZUtility::angleOfVertexFromPointAndPoint(c, to, far);
      break;
    }
    default:
      break;
  }
  gestureChanged(false);
  setNeedsDisplay();
}

// The cancelled flag is not used: a cancelled gesture keeps its changes and is reported like a
// finished one.
void KPFocusView::touchesFinished(bool) {
  mActionType = kNone;
  gestureChanged(true);
  setNeedsDisplay();
}

void KPFocusView::scaleBy(float factor) {
  mInnerRadius *= factor;
  mOuterRadius *= factor;
}

void KPFocusView::rotateFromTo(float from, float to) {
  mRotationAngle += to - from;
}

void KPFocusView::moveFromTo(Point from, Point to) {
  // Both points are converted before subtracting, so the shape follows the fingers at whatever
  // scale the layer is shown.
  const Point before = layerPoint(from), after = layerPoint(to);
  mCenterPoint.x += double(float(after.x - before.x));
  mCenterPoint.y += double(float(after.y - before.y));
}

void KPFocusView::draw(plat::graphics::GraphicsContext& context) {
  if (zoomEnabled()) return;
  const Point c = centreInView();
  // Reaches three layer widths to each side of the centre, so the line runs well past the layer's
  // sides.
  const auto line = [&](double d) {
    plat::graphics::Path path;
    path.moveTo(shapePointInView(-3, d));
    path.lineTo(shapePointInView(3, d));
    KPGradientToolView::strokeTwice(context, path, 0.6);
  };
  const auto circle = [&](double radius) {
    // The radius is taken straight up from the centre because distances are in layer heights. If
    // the conversion fails, the edge falls back to the centre and the radius is 0.
    const Point edge = KPDataUIInterface::getDataUIInterface()
                           ->convertCurrentLayerPointToViewPoint({mCenterPoint.x, mCenterPoint.y - radius})
                           .value_or(c);
    const double r = std::abs(c.y - edge.y);
    const plat::Rect box{c.x - r, c.y - r, 2 * r, 2 * r};
    clearDisc(context, box);
    KPGradientToolView::strokeTwice(context, plat::graphics::Path::ellipseInRect(box), 0.6);
  };
  switch (shapeType()) {
    case focusshape::kLinear:
      // The outer distance is not drawn for the single band.
      line(0);
      line(mInnerRadius);
      break;
    case focusshape::kBilinear:
      for (const double d :
           {0.0, double(mInnerRadius), -double(mInnerRadius), double(mOuterRadius), -double(mOuterRadius)})
        line(d);
      break;
    default:
      // The outer circle has to come first: each circle clears its disc before stroking, so the
      // reverse order would wipe out the inner one.
      circle(mOuterRadius);
      circle(mInnerRadius);
      break;
  }
  // Drawn last, so that the cleared discs do not erase the knob and it lies over the lines.
  handledrawing::drawFilledHandle(context, c, kKnobRadius);
}
