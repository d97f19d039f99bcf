/*
 * Lets the user edit the corners of the current layer's shadow by touch. Drags and two-finger
 * gestures move vertices_ in view points; edited() then derives edges_ and the -1 to 1
 * coordinates_ and requests a render, which the next render tick carries out by writing the
 * coordinates into the layer's shadow parameters. syncWithLayer and a rotation of the view go the
 * other way, from coordinates to vertices. A single tap toggles the user interaction flag of a
 * host view, which decides whether drags edit the shadow.
 */
#include "effects/light/KPShadowView.h"

#include <cmath>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "core/oZWeakTimer.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/light/KPShadowMaker.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "uikit/oZInfoView.h"

using plat::Point;
namespace ui = plat::ui;

namespace {

// The coordinate pair of each vertex (TL, TR, BR, BL) in the parameters'
// order (TL, TR, BL, BR).
constexpr size_t kPairOfVertex[4] = {0, 1, 3, 2};

float distance(Point a, Point b) {
  return float(std::hypot(a.x - b.x, a.y - b.y));
}

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The index of the nearest point within the grab distance (the lower index
// on a tie), or -1.
int nearestWithin(const std::array<Point, 4>& points, Point at, double limit) {
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < 4; ++i) {
    const float d = distance(points[size_t(i)], at);
    // Testing best first admits the first point in range, which a bestDistance still at 0 would
    // reject.
    if (d <= limit && (best < 0 || d < bestDistance)) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

KPShadowView::KPShadowView(plat::Rect frame) : KPHomeToolView(frame) {
  setBackgroundColor(plat::graphics::Color::clear());
  setMultipleTouchEnabled(true);
  syncWithLayer();
  // The first tick only clears this state, so creating the view does not by itself render the
  // shadow again.
  mCurrentTask = kFirstTick;
}

KPShadowView::~KPShadowView() {
  if (mSingleTapTimer) mSingleTapTimer->invalidate();
  for (const auto& r : recognizers())
    if (r) removeGestureRecognizer(r);
  if (const auto app = oZAppData::getAppData()) app->unregisterRenderObject(this);
}

void KPShadowView::didMake() {
  KPHomeToolView::didMake();
  // shared_from_this needs a shared_ptr that already owns the view, so this setup can't sit in the
  // constructor. The handlers hold the view weakly because the view owns the recognizers; a strong
  // capture would keep both alive for ever.
  const auto self = std::static_pointer_cast<KPShadowView>(shared_from_this());
  const std::weak_ptr<KPShadowView> weakSelf = self;
  pinch_ = ui::GestureRecognizer::make<ui::PinchGestureRecognizer>([weakSelf](auto& r) {
    if (const auto view = weakSelf.lock()) view->scale(static_cast<ui::PinchGestureRecognizer&>(r));
  });
  rotation_ = ui::GestureRecognizer::make<ui::RotationGestureRecognizer>([weakSelf](auto& r) {
    if (const auto view = weakSelf.lock()) view->rotate(static_cast<ui::RotationGestureRecognizer&>(r));
  });
  pan_ = ui::GestureRecognizer::make<ui::PanGestureRecognizer>([weakSelf](auto& r) {
    if (const auto view = weakSelf.lock()) view->move(static_cast<ui::PanGestureRecognizer&>(r));
  });
  // Exactly two fingers, so that one-finger drags stay with the touches methods.
  pan_->setMinimumNumberOfTouches(2);
  pan_->setMaximumNumberOfTouches(2);
  const std::shared_ptr<ui::GestureRecognizerDelegate> delegate(
      self, static_cast<ui::GestureRecognizerDelegate*>(this));
  for (const auto& r : recognizers()) {
    r->setDelegate(delegate);
    addGestureRecognizer(r);
  }
  oZAppData::getAppData()->registerRenderObject(
      std::shared_ptr<KPRenderLoop>(self, static_cast<KPRenderLoop*>(this)));
}

std::array<std::shared_ptr<ui::GestureRecognizer>, 3> KPShadowView::recognizers() const {
  return {pinch_, rotation_, pan_};
}

bool KPShadowView::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    ui::GestureRecognizer& recognizer, ui::GestureRecognizer&) {
  // Pinch and rotation agree to run alongside another recognizer, so one gesture can both scale
  // and turn the corners; the pan declines when it is asked.
  return &recognizer != pan_.get();
}

// The view whose user interaction flag serves as the mode switch: this view under isUIKova,
// otherwise the superview, which may be null.
std::shared_ptr<ui::View> KPShadowView::interactionHost() {
  if (oZAppData::getAppData()->isUIKova()) return shared_from_this();
  return superview();
}

bool KPShadowView::shadowMode() {
  const auto host = interactionHost();
  return host && host->isUserInteractionEnabled();
}

// mBlendInfo has to be set before computeVerticesAndEdges, which maps the corners through it.
// Without shadow parameters the old corners stay, and shadowEnabled_ keeps draw from showing them.
void KPShadowView::syncWithLayer() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  mBlendInfo = KPShadowMaker::processBlendInfo(layer ? layer->blendInfo() : oZBlendInfo{});
  const auto& params = layer ? layer->shadowParams() : nullptr;
  shadowEnabled_ = params != nullptr;
  if (params) {
    coordinates_ = {params->pointTLX(), params->pointTLY(), params->pointTRX(), params->pointTRY(),
                    params->pointBLX(), params->pointBLY(), params->pointBRX(), params->pointBRY()};
    computeVerticesAndEdges();
  }
  setNeedsDisplay();
}

void KPShadowView::resetCoordinates() {
  coordinates_ = {-1, -1, 1, -1, -1, 1, 1, 1};
}

// Maps -1 to 1 onto 0 to 1 within the shadow frame, so 0 becomes 0.5, and then to view points.
// Without an interface the frame fraction itself is returned.
Point KPShadowView::cornerToView(float x, float y) const {
  const Point frame{(x + 1) / 2, (y + 1) / 2};
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->convertBlendInfoPointToViewPointForBlendInfo(frame, mBlendInfo) : frame;
}

void KPShadowView::computeVerticesAndEdges() {
  for (size_t v = 0; v < 4; ++v) {
    // vertices_ runs round the outline but coordinates_ row by row: vertex 2, bottom right, reads
    // pair 3, which is entries 6 and 7.
    const size_t pair = kPairOfVertex[v];
    vertices_[v] = cornerToView(coordinates_[2 * pair], coordinates_[2 * pair + 1]);
  }
  // Edge e lies between vertex e and the next, which gives top, right, bottom, left; the modulo
  // joins the last vertex to the first.
  for (size_t e = 0; e < 4; ++e) edges_[e] = midpoint(vertices_[e], vertices_[(e + 1) % 4]);
}

// Inverse of computeVerticesAndEdges: a frame fraction of 0.75 becomes the coordinate 0.5. Without
// an interface only the edges move, and the coordinates keep their last values.
void KPShadowView::computeEdgesAndCoordinates() {
  for (size_t e = 0; e < 4; ++e) edges_[e] = midpoint(vertices_[e], vertices_[(e + 1) % 4]);
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return;
  for (size_t v = 0; v < 4; ++v) {
    const Point p = ui->convertViewPointToBlendInfoPointForBlendInfo(vertices_[v], mBlendInfo);
    const size_t pair = kPairOfVertex[v];
    coordinates_[2 * pair] = 2 * float(p.x) - 1;
    coordinates_[2 * pair + 1] = 2 * float(p.y) - 1;
  }
}

void KPShadowView::edited() {
  computeEdgesAndCoordinates();
  mCurrentTask = kRender;
  setNeedsDisplay();
}

void KPShadowView::viewRotatedWithFinalContentRect(plat::Rect) {
  computeVerticesAndEdges();
  setNeedsDisplay();
}

void KPShadowView::runRenderLoop() {
  if (mCurrentTask == kRender) {
    // Cleared before the update, so a request made while it runs is kept for the next tick.
    // Several edits between two ticks cost a single render.
    mCurrentTask = kNothing;
    updateShadow();
    ++renderCount_;
  } else if (mCurrentTask == kFirstTick) {
    mCurrentTask = kNothing;
  }
}

void KPShadowView::updateShadow() {
  const auto app = oZAppData::getAppData();
  const auto layer = app->getCurrentLayer();
  const auto stack = app->getLayerStack();
  if (!layer || !stack || !layer->shadowParams()) return;
  auto params = KPShadowParams::initWithParams(*layer->shadowParams());
  const auto& c = coordinates_;
  params->setPointTLX(c[0]);
  params->setPointTLY(c[1]);
  params->setPointTRX(c[2]);
  params->setPointTRY(c[3]);
  params->setPointBLX(c[4]);
  params->setPointBLY(c[5]);
  params->setPointBRX(c[6]);
  params->setPointBRY(c[7]);
  stack->setShadowParamsOfLayer(layer, std::move(params));
  stack->updateShadowImageForLayerCommandBuffer(layer, nullptr);
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

void KPShadowView::touchesBeganWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (touches.empty()) return;
  lastTouchPoint_ = touches.front()->locationInView(this);
  movingVertex_ = nearestWithin(vertices_, lastTouchPoint_, kGrabDistance);
  // Corners win over side handles, and a touch near neither drags the whole shadow. actionType_ is
  // left alone for a corner, since touchesMovedWithEvent tests movingVertex_ first.
  if (movingVertex_ < 0) {
    constexpr int kActionOfEdge[4] = {kTopSide, kRightSide, kBottomSide, kLeftSide};
    const int edge = nearestWithin(edges_, lastTouchPoint_, kGrabDistance);
    actionType_ = edge < 0 ? kMoveAll : kActionOfEdge[edge];
  }
  mMoveCount = 0;
}

void KPShadowView::touchesMovedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  if (touches.empty()) return;
  const Point at = touches.front()->locationInView(this);
  if (at == lastTouchPoint_) return;
  ++mMoveCount;
  // Outside shadow mode the move is still counted and followed, which stops a drag from being
  // taken for a tap.
  if (!shadowMode()) {
    lastTouchPoint_ = at;
    return;
  }
  if (mSingleTapTimer) return;
  if (movingVertex_ >= 0) {
    // A corner jumps to the finger itself; a side or the whole shadow shifts by the finger's
    // movement instead.
    vertices_[size_t(movingVertex_)] = at;
  } else {
    const float dx = float(at.x) - float(lastTouchPoint_.x), dy = float(at.y) - float(lastTouchPoint_.y);
    const auto shift = [&](std::initializer_list<size_t> which) {
      for (const size_t v : which) vertices_[v] = {vertices_[v].x + dx, vertices_[v].y + dy};
    };
    switch (actionType_) {
      case kMoveAll:
        shift({kTL, kTR, kBR, kBL});
        break;
      case kLeftSide:
        shift({kTL, kBL});
        break;
      case kRightSide:
        shift({kTR, kBR});
        break;
      case kTopSide:
        shift({kTL, kTR});
        break;
      case kBottomSide:
        shift({kBR, kBL});
        break;
      default:
        break;
    }
  }
  lastTouchPoint_ = at;
  edited();
}

// A tap is one touch lifted without a counted move. The first starts the timer; a second before it
// fires cancels it and resets the shadow, but only in shadow mode. Outside that mode the second
// tap is ignored and the timer goes on to fire singleTapFired.
void KPShadowView::touchesEndedWithEvent(const ui::TouchList& touches, const ui::Event&) {
  const bool tap = touches.size() == 1 && mMoveCount == 0;
  if (!tap) {
    mCurrentTask = kRender;
    setNeedsDisplay();
    return;
  }
  if (!mSingleTapTimer) {
    mSingleTapTimer = oZWeakTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        kTapDelay, std::static_pointer_cast<KPShadowView>(shared_from_this()), &KPShadowView::singleTapFired,
        {}, false);
  } else if (shadowMode()) {
    mSingleTapTimer->invalidate();
    mSingleTapTimer = nullptr;
    doubleTap();
  }
}

void KPShadowView::touchesCancelledWithEvent(const ui::TouchList&, const ui::Event&) {
  if (!shadowMode()) return;
  mCurrentTask = kRender;
  setNeedsDisplay();
}

void KPShadowView::singleTapFired() {
  // Cleared first because a non-null timer means that a tap is pending: it blocks drags and would
  // turn the next tap into a double tap.
  mSingleTapTimer = nullptr;
  const auto host = interactionHost();
  if (!host) return;
  const bool enteringShadowMode = !host->isUserInteractionEnabled();
  host->setUserInteractionEnabled(enteringShadowMode);
  if (enteringShadowMode) {
    syncWithLayer();
    actionType_ = kNone;
    oZInfoView::showMessage(L("Move/Scale shadow"));
  } else {
    oZInfoView::showMessage(L("Move/Scale image"));
  }
  setNeedsDisplay();
}

// Works from coordinates to vertices, so edited(), which derives the coordinates from the
// vertices, is not used.
void KPShadowView::doubleTap() {
  resetCoordinates();
  computeVerticesAndEdges();
  setNeedsDisplay();
  mCurrentTask = kRender;
  oZInfoView::showMessage(L("Reset shadow"));
}

void KPShadowView::transformCorners(const std::function<Point(Point)>& transform) {
  for (auto& v : vertices_) v = transform(v);
  edited();
}

void KPShadowView::scale(ui::PinchGestureRecognizer& recognizer) {
  switch (recognizer.state()) {
    case ui::GestureState::Began:
      lastScale_ = 1;
      break;
    case ui::GestureState::Changed: {
      const Point at = recognizer.locationInView(this);
      // The corners already hold the earlier steps, so the factor is 1 plus the change since the
      // last event: a scale of 1.2 followed by 1.5 gives 1.3.
      const float factor = float(recognizer.scale()) - lastScale_ + 1;
      transformCorners([&](Point p) { return oZUtility::scalePointFromPointWithScale(p, at, factor); });
      lastScale_ = float(recognizer.scale());
      break;
    }
    default:
      lastScale_ = 1;
      break;
  }
}

void KPShadowView::rotate(ui::RotationGestureRecognizer& recognizer) {
  switch (recognizer.state()) {
    case ui::GestureState::Began:
      lastRotation_ = float(recognizer.rotation());
      break;
    case ui::GestureState::Changed: {
      const Point at = recognizer.locationInView(this);
      // Only the turn since the last event, because the corners already carry the earlier ones:
      // 0.5 after 0.3 turns them by 0.2.
      const float turn = float(recognizer.rotation()) - lastRotation_;
      transformCorners([&](Point p) { return oZUtility::rotatePointWithMidPointWithAngle(p, at, turn); });
      lastRotation_ = float(recognizer.rotation());
      break;
    }
    default:
      lastRotation_ = 0;
      break;
  }
}

void KPShadowView::move(ui::PanGestureRecognizer& recognizer) {
  const Point t = recognizer.translationInView(this);
  if (recognizer.state() == ui::GestureState::Began) {
    lastTransPoint_ = t;
  } else if (recognizer.state() == ui::GestureState::Changed) {
    const Point d{t.x - lastTransPoint_.x, t.y - lastTransPoint_.y};
    transformCorners([&](Point p) { return Point{p.x + d.x, p.y + d.y}; });
    lastTransPoint_ = t;
  }
}

void KPShadowView::draw(plat::graphics::GraphicsContext& context) {
  if (!shadowEnabled_ || !shadowMode()) return;
  const auto colour = oZSettings::getSettings().getSchemeColorPrimary();
  context.setShouldAntialias(true);
  plat::graphics::Path outline;
  outline.moveTo(vertices_[kTL]);
  for (const size_t v : {size_t(kTR), size_t(kBR), size_t(kBL), size_t(kTL)}) outline.lineTo(vertices_[v]);
  context.setStrokeColor(colour);
  context.setLineWidth(kOutlineWidth);
  context.stroke(outline);
  context.setFillColor(colour);
  const auto disc = [&](Point at, double r) {
    // Half a point smaller on each side but still centred: radius 8 at 100 spans 92.5 to 107.5.
    context.fillEllipseInRect({at.x - r + 0.5, at.y - r + 0.5, 2 * r - 1, 2 * r - 1});
  };
  for (const Point& v : vertices_) disc(v, kCornerRadius);
  for (const Point& e : edges_) disc(e, kSideRadius);
}
