/*
 * Turns touches into a list of vertices, held in target pixels, and on request rasterises that
 * list into the working copy's alpha. findStateForPoint classifies a touch when it begins; its
 * moves shift one vertex, and its end snaps that vertex and files the state as the previous one,
 * by which the next touch can be recognised as a repeated or double tap. Set-up and the accept
 * button leave their work in currentTask_ for runMetalTask to pick up. Drawing works from a copy
 * of the vertices and changes no tool state.
 */
#include "masks/oZMaskPolygon.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPEdgeMagnet.h"
#include "masks/KPMaskSettings.h"
#include "masks/KPPolygonMaskMenuView.h"
#include "masks/oZLassoAlgo.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPQueuedTouch.h"
#include "uikit/oZInfoView.h"

using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {

constexpr int kSixthMove = 6;
constexpr double kLoupeRefreshSeconds = 0.2;

std::shared_ptr<KPMaskSettings> settings() {
  return KPMaskSettings::current();
}

Path openPath(const std::vector<plat::Point>& points, plat::Size scale) {
  Path path;
  for (size_t i = 0; i < points.size(); ++i) {
    const plat::Point p{points[i].x * scale.width, points[i].y * scale.height};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  return path;
}

}  // namespace

oZMaskPolygon::oZMaskPolygon() = default;

oZMaskPolygon::~oZMaskPolygon() {
  if (mHideLoupTimer) mHideLoupTimer->invalidate();
  if (mMenuView) mMenuView->removeFromSuperview();
}

void oZMaskPolygon::tellHost(bool redraw) const {
  const auto host = delegate();
  if (!host) return;
  if (redraw) host->redrawRequired();
  host->updateButtons();
}

// Returns a copy made under the lock, in target pixels, not in the normalised layer points that
// the touch hooks receive.
std::vector<plat::Point> oZMaskPolygon::vertices() const {
  std::scoped_lock guard(mRWLock);
  return mPointsArray;
}

int oZMaskPolygon::selectedPoint() const {
  std::scoped_lock guard(mRWLock);
  return mSelectedPoint;
}

bool oZMaskPolygon::readyToApply() const {
  std::scoped_lock guard(mRWLock);
  return mPointsArray.size() > 2;
}

// ---- Render tick ----

void oZMaskPolygon::runMetalTask() {
  switch (currentTask_) {
    case oZMaskPolygonTaskSetup:
      // The task leaves Setup before the waiting touches are handed over. Otherwise keptForSetUp
      // would keep them again instead of letting the hooks act on them.
      currentTask_ = oZMaskPolygonTaskIdle;
      initTools();
      // Taps made before this tick are placed now, as if just made.
      waiting_.handOver(*this);
      break;
    case oZMaskPolygonTaskApply:
      currentTask_ = oZMaskPolygonTaskIdle;
      applyPolygon();
      break;
    default:
      break;
  }
}

void oZMaskPolygon::initTools() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // Without a layer mSourceImage stays null, so initialized() is false and later touches are
  // ignored. The task is already idle by then, so the tick does not try the set-up again.
  if (!layer || !layer->image()) {
    plat::logError("The polygon tool has no current layer to work on");
    return;
  }
  const auto host = delegate();
  const float ratio = host ? host->getFGPixelToScreenPixelRatio() : 1.0f;
  const auto copy = KPEdgeMagnet::makeWorkingCopy(
      layer->image(), KPEdgeMagnet::workingSizeForLayerSize(layer->image()->size(), ratio));
  if (!copy.image || !copy.edges) return;
  mTarget = copy.image;
  mEdgeImage = copy.edges;
  // The pixels are read out before the fill below, because applyPolygon needs the layer's picture
  // here and not the flat colour.
  mSourceImage = mTarget->getPixelRepresentation();
  mTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, 15);
  oZAppData::getAppData()->setMaskTarget(mTarget);
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  mSR = primary.red;
  mSG = primary.green;
  mSB = primary.blue;
  mSA = primary.alpha;
}

// Layer points are normalised: (0.25, 0.5) on an 800 by 600 target becomes (200, 300).
plat::Point oZMaskPolygon::toTargetPixels(plat::Point layerPoint) const {
  const plat::Size size = mTarget ? mTarget->size() : plat::Size{};
  return {layerPoint.x * size.width, layerPoint.y * size.height};
}

// ---- Apply ----

void oZMaskPolygon::applyPolygon() {
  bool any = false;
  if (mSourceImage) {
    oZLassoAlgo lasso(mTarget->size());
    {
      std::scoped_lock guard(mRWLock);
      any = !mPointsArray.empty();
      for (size_t i = 0; i < mPointsArray.size(); ++i) {
        if (i == 0) {
          lasso.startTracking(mPointsArray[i]);
        } else {
          lasso.nextPoint(mPointsArray[i]);
        }
      }
    }
    if (any) {
      lasso.close();
      const auto values = settings();
      lasso.writeIntoAlphaOfImage(*mSourceImage, values->lassoSelectInside(), values->lassoFeatherRadius());
      // The lasso wrote into mSourceImage, so the target texture has to take that over before the
      // step is committed.
      mTarget->updateTexture(*mSourceImage);
      oZMaskTool::maskModified();
      commitMaskAction();
      KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
      oZInfoView::showMessage(L(kAcceptedMessage));
    }
  }
  // The clean-up is queued even when nothing was rasterised, and empties the list after this call
  // has returned. The weak pointer lets the tool be destroyed first; the block then does nothing.
  const std::weak_ptr<oZMaskPolygon> weakSelf = weak_from_this();
  plat::DispatchQueue::main().async([weakSelf] {
    if (const auto self = weakSelf.lock()) self->applyCompleted();
  });
}

void oZMaskPolygon::applyCompleted() {
  {
    std::scoped_lock guard(mRWLock);
    mPointsArray.clear();
    mSelectedPoint = -1;
  }
  tellHost(true);
  mWillApply = false;
}

// ---- Touch classification ----

int oZMaskPolygon::findStateForPoint(plat::Point point) {
  // touchesBeganAndTouches already holds this lock when it calls in, which works because the mutex
  // is recursive.
  std::scoped_lock guard(mRWLock);
  if (mPointsArray.empty()) return kStateAdd;
  const auto host = delegate();
  // Distances are compared after scaling, so the reach is the same for the finger at each scale.
  // At a scale of 0.5, a vertex 80 target pixels away is 40 units off and still counts as hit.
  const plat::Size s = host ? host->getSceenScale() : plat::Size{1, 1};
  const auto onScreen = [&](plat::Point p) { return plat::Point{p.x * s.width, p.y * s.height}; };
  const plat::Point p = onScreen(point);
  // Vertices are tried before edges, since a point near the end of an edge is also near a vertex
  // and would otherwise insert another one beside it. The first vertex in list order within reach
  // wins, not the nearest.
  for (size_t i = 0; i < mPointsArray.size(); ++i) {
    if (oZUtility::distanceOfPointFromPoint(p, onScreen(mPointsArray[i])) <= kNearDistance) {
      mSelectedPoint = int(i);
      return kStateEdit;
    }
  }
  if (mPointsArray.size() < 2) return kStateAdd;
  // The closing edge from the last vertex to the first is not tested. A touch there falls through
  // to append, which puts the new vertex between those two anyway.
  for (size_t j = 1; j < mPointsArray.size(); ++j) {
    plat::Point foot;
    if (oZUtility::isPointNearLineP1AndP2ThresholdIntersectingPoint(
            p, onScreen(mPointsArray[j - 1]), onScreen(mPointsArray[j]), kNearDistance, &foot)) {
      // For the edge from vertex 1 to vertex 2, j is 2: inserting before the old vertex 2 puts the
      // new one between them.
      mInsertIndex = int64_t(j);
      mInsertedPoint = foot;
      return kStateInsert;
    }
  }
  return kStateAdd;
}

bool oZMaskPolygon::snapCurrentPoint() {
  if (!settings()->polygonEnableMagnet() || !mEdgeImage) return false;
  std::scoped_lock guard(mRWLock);
  if (mSelectedPoint < 0 || mSelectedPoint >= int(mPointsArray.size())) return false;
  return KPEdgeMagnet::snapPointReach(*mEdgeImage, mPointsArray[size_t(mSelectedPoint)], kMagnetReach);
}

// ---- Touches ----

// Before the set-up there is no target to place vertices in: touches wait
// for it. A tool whose set-up found no layer ignores them.
bool oZMaskPolygon::keptForSetUp(int type, plat::Point point, long touches) {
  if (currentTask_ != oZMaskPolygonTaskSetup) return false;
  waiting_.keep(type, point, touches, mTouch());
  return true;
}

void oZMaskPolygon::touchesBeganAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kBegan, point, touches)) return;
  // Decided when the touch begins and remembered, so that its moves and its end are ignored as
  // well.
  mTouchIgnored = !initialized();
  if (mTouchIgnored) return;
  mTotalTouches += touches;
  if (mTotalTouches >= 2) {
    // A second finger freezes the vertex that the first one holds: moves are ignored until a new
    // single touch clears the flag.
    mCancelled = true;
    return;
  }
  if (mWillApply) return;
  const auto touch = mTouch();
  // The second tap of a double tap places no vertex. It is only marked here; the end of the touch
  // takes back what the first tap placed and highlights the apply button, if there are more than
  // three vertices.
  if (touch && touch->tapCount() >= 2) {
    mWillApply = true;
    return;
  }
  if (mHideLoupTimer) mHideLoupTimer->invalidate();
  mHideLoupTimer.reset();
  mLastPoint = point;
  mMoveCount = 0;
  const plat::Point p = toTargetPixels(point);
  {
    std::scoped_lock guard(mRWLock);
    // Saved before findStateForPoint, which overwrites mSelectedPoint on a hit. The end of the
    // touch compares the two to recognise a second tap on the same vertex.
    mLastSelectedPoint = mSelectedPoint;
    mPointState = findStateForPoint(p);
    mCancelled = false;
    mTouchPoint = p;
    if (mPointState == kStateInsert) {
      mPointsArray.insert(mPointsArray.begin() + mInsertIndex, p);
      mSelectedPoint = int(mInsertIndex);
    } else if (mPointState == kStateEdit) {
      mLastLocationBeforeEdit = mPointsArray[size_t(mSelectedPoint)];
    } else {
      mPointsArray.push_back(p);
      mSelectedPoint = int(mPointsArray.size()) - 1;
    }
  }
  if (mTotalTouches == 1) {
    loupe_.scheduleAtTouch(touch);
  } else {
    loupe_.cancelTimer();
  }
  tellHost(true);
}

void oZMaskPolygon::touchesMovedAndTouches(plat::Point point, long touches) {
  // Repeated positions are dropped before they are counted, so a finger that holds still keeps
  // mMoveCount low and can still open the menu.
  if (keptForSetUp(KPQueuedTouch::kMoved, point, touches) || mTouchIgnored || mCancelled || mWillApply ||
      point == mLastPoint)
    return;
  mLastPoint = point;
  mMoveCount += 1;
  const auto touch = mTouch();
  loupe_.follow(touch);
  const plat::Point p = toTargetPixels(point);
  {
    std::scoped_lock guard(mRWLock);
    const bool valid = mSelectedPoint >= 0 && mSelectedPoint < int(mPointsArray.size());
    // The touch that adds or inserts a vertex can go on to drag it, except for the first one in
    // the list, which stays put until a later touch grabs it.
    const bool moves =
        valid && (mPointState == kStateEdit ||
                  ((mPointState == kStateAdd || mPointState == kStateInsert) && mSelectedPoint >= 1));
    if (moves) {
      plat::Point& vertex = mPointsArray[size_t(mSelectedPoint)];
      // The vertex moves by the finger's step and does not jump to the finger. A vertex at (100,
      // 100) grabbed at (110, 100) goes to (120, 105) when the finger reaches (130, 105).
      vertex = {vertex.x + p.x - mTouchPoint.x, vertex.y + p.y - mTouchPoint.y};
    }
    mTouchPoint = p;
  }
  if (mMoveCount == kSixthMove && mTotalTouches == 1 && mPointState != 0) {
    loupe_.showAtTouch(touch);
    loupe_.follow(touch);
    const std::weak_ptr<oZMaskPolygon> weakSelf = weak_from_this();
    const std::weak_ptr<plat::ui::Touch> weakTouch = touch;
    plat::Timer::scheduled(kLoupeRefreshSeconds, false, [weakSelf, weakTouch](plat::Timer&) {
      if (const auto self = weakSelf.lock()) self->loupe_.follow(weakTouch.lock());
    });
  }
  if (const auto host = delegate()) host->redrawRequired();
}

void oZMaskPolygon::hideLoop() {
  if (mHideLoupTimer) mHideLoupTimer->invalidate();
  const std::weak_ptr<oZMaskPolygon> weakSelf = weak_from_this();
  mHideLoupTimer = plat::Timer::scheduled(kHideLoupeSeconds, false, [weakSelf](plat::Timer&) {
    if (const auto self = weakSelf.lock()) self->mHideLoupTimer.reset();
  });
}

// Call with the lock held. The second tap has no state of its own, so mPointLastState tells what
// the first one did. An added vertex is the last in the list: with five vertices and selection 4,
// four remain and the selection becomes 3. If the first tap only grabbed a vertex, there is
// nothing to take back.
void oZMaskPolygon::takeBackDoubleTapVertexLocked() {
  if (mPointLastState == kStateInsert) {
    if (mSelectedPoint >= 0 && mSelectedPoint < int(mPointsArray.size()))
      mPointsArray.erase(mPointsArray.begin() + mSelectedPoint);
    mSelectedPoint = -1;
  } else if (mPointLastState == kStateAdd) {
    mPointsArray.pop_back();
    if (mSelectedPoint >= 2) mSelectedPoint -= 1;
  }
}

void oZMaskPolygon::touchesEndedAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kEnded, point, touches) || mTouchIgnored) return;
  loupe_.cancelTimer();
  hideLoop();
  loupe_.hideAnimated();
  // Clamped because a cancel sets the count to zero, and an end that arrives later must not take
  // it below.
  mTotalTouches = std::max<int64_t>(0, mTotalTouches - touches);
  tellHost(false);
  if (snapCurrentPoint()) {
    mImpactGenerator.impactOccurred();
    if (const auto host = delegate()) host->redrawRequired();
  }
  bool highlight = false, menu = false;
  {
    std::scoped_lock guard(mRWLock);
    // The limit is above three so that at least three vertices, enough to accept, are left after
    // one is taken back.
    if (mWillApply && mPointsArray.size() > 3) {
      takeBackDoubleTapVertexLocked();
      highlight = true;
    } else if (mPointsArray.size() > 1) {
      // The menu needs two grabs of the same vertex in a row, the second with at most one move, so
      // a longer drag does not open it.
      menu = mPointState == kStateEdit && mPointLastState == kStateEdit &&
             mSelectedPoint == mLastSelectedPoint && mMoveCount <= 1;
    }
    mWillApply = false;
    // The state is filed as the previous one before it is reset. After a double tap it is 0, so
    // the next tap on a vertex cannot open the menu yet.
    mPointLastState = mPointState;
    mPointState = 0;
  }
  if (highlight) {
    tellHost(true);
    if (const auto host = delegate()) host->highlightApplyButton();
  }
  if (menu) showContextMenu();
}

// Call with the lock held. Reverts what the current touch did, by its state. When an added vertex
// is popped, the selection falls to the one before it, or to -1 if it was the first.
void oZMaskPolygon::undoTouchLocked() {
  if (mPointState == kStateInsert) {
    if (mSelectedPoint >= 0 && mSelectedPoint < int(mPointsArray.size()))
      mPointsArray.erase(mPointsArray.begin() + mSelectedPoint);
    mSelectedPoint = -1;
  } else if (mPointState == kStateEdit) {
    if (mSelectedPoint >= 0 && mSelectedPoint < int(mPointsArray.size()))
      mPointsArray[size_t(mSelectedPoint)] = mLastLocationBeforeEdit;
  } else if (mPointState == kStateAdd && !mPointsArray.empty()) {
    mPointsArray.pop_back();
    mSelectedPoint -= 1;
  }
}

void oZMaskPolygon::touchesCancelledAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kCancelled, point, touches) || mTouchIgnored) return;
  loupe_.cancelTimer();
  hideLoop();
  loupe_.hideAnimated();
  {
    std::scoped_lock guard(mRWLock);
    undoTouchLocked();
  }
  mTotalTouches = 0;
  mPointState = 0;
  tellHost(true);
}

// ---- Buttons and menu ----

std::optional<std::string> oZMaskPolygon::buttonImageForIndex(int index) const {
  if (index == 0) return "deleteBin";
  if (index == 1) return "accept";
  return std::nullopt;
}

bool oZMaskPolygon::isButtonEnabled(int index) const {
  std::scoped_lock guard(mRWLock);
  if (index == 1) return mPointsArray.size() > 2;
  if (index == 0) return mSelectedPoint >= 0 && mSelectedPoint < int(mPointsArray.size());
  return false;
}

void oZMaskPolygon::deleteSelectedLocked() {
  if (mSelectedPoint < 0 || mSelectedPoint >= int(mPointsArray.size())) return;
  mPointsArray.erase(mPointsArray.begin() + mSelectedPoint);
  mSelectedPoint = -1;
}

void oZMaskPolygon::buttonPressed(int index) {
  // Buttons do nothing while a finger is down, so the list cannot lose a vertex that a touch is
  // dragging.
  if (mTotalTouches > 0) return;
  if (!currentLayerAccepts(oZAppData::getAppData()->getCurrentLayer())) return;
  bool deleted = false;
  {
    std::scoped_lock guard(mRWLock);
    if (index == 1) {
      // This only requests the work, and runMetalTask carries it out on the next tick. The
      // vertices are still unchanged, so the host is not told.
      currentTask_ = oZMaskPolygonTaskApply;
    } else if (index == 0 && mSelectedPoint >= 0 && mSelectedPoint < int(mPointsArray.size())) {
      deleteSelectedLocked();
      deleted = true;
    }
  }
  if (deleted) tellHost(true);
}

void oZMaskPolygon::showContextMenu() {
  plat::Point vertex;
  {
    std::scoped_lock guard(mRWLock);
    if (mSelectedPoint < 0 || mSelectedPoint >= int(mPointsArray.size()) || !mTarget) return;
    vertex = mPointsArray[size_t(mSelectedPoint)];
  }
  const auto controller = oZUtility::topMostController();
  const auto host = controller ? controller->view() : nullptr;
  if (!host) return;
  if (mMenuView) mMenuView->removeFromSuperview();
  mMenuView = plat::ui::View::make<KPPolygonMaskMenuView>(host->bounds());
  mMenuView->setBackgroundColor(Color::clear());
  mMenuView->setUserInteractionEnabled(true);
  mMenuView->setDelegate(shared_from_this());
  host->addSubview(mMenuView);
  mMenuView->becomeFirstResponder();
  const plat::Size size = mTarget->size();
  // Dividing by the target size undoes toTargetPixels, since the conversion takes a normalised
  // layer point.
  const auto onScreen = KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(
      {vertex.x / size.width, vertex.y / size.height});
  if (!onScreen) return;
  mMenuView->showMenuAtPoint(*onScreen);
}

void oZMaskPolygon::deleteCurrentPoint() {
  plat::logInfo("Delete point");
  deleteSelectedLocked();
  tellHost(true);
  menuDismissed();
}

void oZMaskPolygon::menuDismissed() {
  if (!mMenuView) return;
  // The member is cleared first, so that a call back into this method during the removal finds no
  // menu and returns. The local copy keeps the view alive meanwhile.
  const auto menu = mMenuView;
  mMenuView.reset();
  menu->removeFromSuperview();
}

// ---- Overlay ----

void oZMaskPolygon::drawLoop(GraphicsContext& context, plat::Size drawScale,
                             const std::vector<plat::Point>& points) const {
  const Path open = openPath(points, drawScale);
  // With two vertices the closing edge would lie on top of the open one, so it is drawn from three
  // on.
  const bool closing = points.size() >= 3;
  const Path closingEdge = closing ? openPath({points.back(), points.front()}, drawScale) : Path();
  const std::vector<double> closingDash{6, 8, 1, 8};
  context.setLineCap(plat::graphics::LineCap::Square);
  context.setLineWidth(4);
  context.setStrokeColor({mSR, mSG, mSB, 0.4});
  context.stroke(open);
  if (closing) {
    GraphicsContext::StateSaver saver(context);
    context.setLineDash(2, closingDash);
    context.setStrokeColor(Color::black(0.2));
    context.stroke(closingEdge);
  }
  context.setLineDash(2, {6, 3});
  context.setLineWidth(1);
  context.setStrokeColor(Color::white(0.8));
  context.stroke(open);
  if (closing) {
    context.setLineDash(2, closingDash);
    context.stroke(closingEdge);
  }
}

void oZMaskPolygon::drawCircles(GraphicsContext& context, plat::Size drawScale,
                                const std::vector<plat::Point>& points) const {
  constexpr double kRadius = 5;
  // drawLoop leaves a dash set, which would break up the rings.
  context.setLineDash(0, {});
  for (const plat::Point vertex : points) {
    const plat::Point c{vertex.x * drawScale.width, vertex.y * drawScale.height};
    const plat::Rect ring{{c.x - kRadius, c.y - kRadius}, {2 * kRadius, 2 * kRadius}};
    {
      // Clears the outline inside the ring, so the circles must come after drawLoop. The saver
      // limits the clear mode to this fill; the strokes below would otherwise erase too.
      GraphicsContext::StateSaver saver(context);
      context.setBlendMode(plat::graphics::BlendMode::Clear);
      context.fillEllipseInRect(ring);
    }
    context.setLineWidth(4);
    context.setStrokeColor({mSR, mSG, mSB, 0.4});
    context.stroke(Path::ellipseInRect(ring));
    context.setLineWidth(1);
    context.setStrokeColor(Color::white(0.8));
    context.stroke(Path::ellipseInRect(ring));
  }
}

void oZMaskPolygon::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(GraphicsContext& context,
                                                                     plat::Size drawScale, float,
                                                                     plat::Size) {
  // Drawing reads the vertices without the lock, as a copy.
  const std::vector<plat::Point> points = mPointsArray;
  const int selected = mSelectedPoint;
  if (points.empty()) return;
  GraphicsContext::StateSaver saver(context);
  drawLoop(context, drawScale, points);
  drawCircles(context, drawScale, points);
  if (selected >= 0 && selected < int(points.size())) {
    // The disc has radius 8 and the ring's wide stroke reaches 5 + 2 = 7, so the disc, drawn last,
    // covers the whole ring.
    const plat::Point c{points[size_t(selected)].x * drawScale.width,
                        points[size_t(selected)].y * drawScale.height};
    context.setFillColor({mSR, mSG, mSB, mSA});
    context.fillEllipseInRect({{c.x - 8, c.y - 8}, {16, 16}});
  }
}
