/*
 * Builds a closed outline from finger strokes and writes it into the alpha of a working copy of
 * the layer. A touch arrives as a layer fraction, becomes a pixel of that copy, may be snapped to
 * an edge, and joins the raw stroke; groups of raw points then yield samples for the smoothed
 * stroke. A finished stroke moves to the kept lists, and applying reads just the smoothed ones.
 * Raw and smoothed lists are pushed, popped and cleared together, so one index means the same
 * stroke in both. Touches add points only after initTool has succeeded.
 */
#include "masks/KPMaskLasso.h"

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
#include "masks/oZLassoAlgo.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Touch.h"

namespace {

// Looked up at each use rather than stored, so a value changed in a panel counts from the next
// read.
std::shared_ptr<KPMaskSettings> settings() {
  return KPMaskSettings::current();
}

float zoomFactor() {
  return KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
}

}  // namespace

KPMaskLasso::KPMaskLasso() {
  const plat::graphics::Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  mSR = primary.red;
  mSG = primary.green;
  mSB = primary.blue;
  mSA = primary.alpha;
}

void KPMaskLasso::tellHost(bool redraw) const {
  const auto host = delegate();
  if (!host) return;
  if (redraw) host->redrawRequired();
  host->updateButtons();
}

// ---- Set-up ----

void KPMaskLasso::initTool() {
  // Each early return below leaves initialized_ false, so the next runMetalTask call tries again;
  // after a success the call returns here.
  if (initialized_) return;
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image()) return;
  const auto host = delegate();
  const float ratio = host ? host->getFGPixelToScreenPixelRatio() : 1.0f;
  const plat::Size size = KPEdgeMagnet::workingSizeForLayerSize(layer->image()->size(), ratio);
  const auto copy = KPEdgeMagnet::makeWorkingCopy(layer->image(), size);
  if (!copy.image || !copy.edges) return;
  mSourceImage = copy.image->getPixelRepresentation();
  mEdgeImage = copy.edges;
  if (!mSourceImage) return;
  auto target = KPMetalImage::createWithSize(mSourceImage->size());
  target->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, 15);
  oZAppData::getAppData()->setMaskTarget(target);
  initialized_ = true;
}

// Scales a fraction to the working copy: x = 0.25 on a copy 1000 pixels wide gives 250. Before the
// copy exists the point comes back unchanged.
plat::Point KPMaskLasso::denormalizePoint(plat::Point point) const {
  if (!mSourceImage) return point;
  return {point.x * mSourceImage->width(), point.y * mSourceImage->height()};
}

// Works in place on a point already in working pixels, the scale of the edge image. With the
// magnet off or no edge image the point keeps its value and the result is false.
bool KPMaskLasso::snapCurrentPoint(plat::Point& point) const {
  if (!settings()->lassoEnableMagnet() || !mEdgeImage) return false;
  return KPEdgeMagnet::snapPointReach(*mEdgeImage, point, kMagnetReach);
}

// ---- Smoothing ----

plat::Point KPMaskLasso::LerpBT(plat::Point a, plat::Point b, float t) {
  const double tt = t;
  return {a.x * tt + b.x * (1 - tt), a.y * tt + b.y * (1 - tt)};
}

// De Casteljau's scheme: four points are blended to three, then two, then one. For x values 0, 1,
// 2, 3 and t = 0.5 the rounds give 0.5, 1.5, 2.5, then 1, 2, then 1.5.
plat::Point KPMaskLasso::CubicBezierT(const plat::Point* points, float t) {
  // Lerp weights its first point by t, so the later point goes first: the
  // piece then runs from points[0] at t = 0 to points[3] at t = 1.
  const plat::Point ab = LerpBT(points[1], points[0], t);
  const plat::Point bc = LerpBT(points[2], points[1], t);
  const plat::Point cd = LerpBT(points[3], points[2], t);
  const plat::Point abc = LerpBT(bc, ab, t);
  const plat::Point bcd = LerpBT(cd, bc, t);
  return LerpBT(bcd, abc, t);
}

std::vector<plat::Point> KPMaskLasso::runBezierFromToThroughPoint1AndPoint2(plat::Point p0, plat::Point p3,
                                                                            plat::Point p1, plat::Point p2) {
  // The path over the control points is never shorter than the curve, so it serves as a cheap
  // upper estimate of its length.
  const float length = oZUtility::distanceOfPointFromPoint(p0, p1) +
                       oZUtility::distanceOfPointFromPoint(p1, p2) +
                       oZUtility::distanceOfPointFromPoint(p2, p3);
  // About one sample per two pixels, but at least ten: a length of 100 gives 50 and a step of
  // 0.02, a length of 12 gives 6, raised to 10. The floor also keeps the step finite when all four
  // points coincide.
  const float count = std::max((length * 1.5f) / 3.0f, 10.0f);
  const double step = 1.0 / double(count);
  const plat::Point points[4] = {p0, p1, p2, p3};
  std::vector<plat::Point> samples;
  for (double t = 0; t <= 1; t += step) samples.push_back(CubicBezierT(points, float(t)));
  return samples;
}

// Emits a piece once four raw points, the end of the previous piece included, are there. From an
// index of 0, the fourth point yields the piece over points 0 to 3 and sets the index to 3; the
// next piece waits for the seventh point and covers 3 to 6. Sharing point 3 keeps the pieces
// joined.
void KPMaskLasso::updateBezierPoints() {
  const int64_t n = rawStroke.count();
  if (n - lastBezierStartIndex <= 3) return;
  lastBezierStartIndex = n - 1;
  // Both end points go first and the two control points after them, hence the order n - 4, n - 1,
  // n - 3, n - 2.
  for (const plat::Point sample :
       runBezierFromToThroughPoint1AndPoint2(rawStroke.pontAt(n - 4), rawStroke.pontAt(n - 1),
                                             rawStroke.pontAt(n - 3), rawStroke.pontAt(n - 2)))
    bezierStroke.addPoint(sample);
}

// ---- Strokes ----

void KPMaskLasso::startNewStrokes(bool seedFromLastKept) {
  // Fresh objects are assigned because endCurrentStroke has moved the old ones away, which leaves
  // their contents unspecified. The index restarts too, as it counts within the new raw stroke.
  rawStroke = {};
  bezierStroke = {};
  lastBezierStartIndex = 0;
  if (!seedFromLastKept || undoRawStrokes.empty()) return;
  const auto& last = undoRawStrokes.back().points();
  // With three seeds in place, the first new touch point already completes a piece, so the new
  // stroke is smoothed from its start.
  const size_t seed = std::min(last.size(), size_t(kSeedPoints));
  for (size_t i = last.size() - seed; i < last.size(); ++i) rawStroke.addPoint(last[i]);
}

void KPMaskLasso::endCurrentStroke() {
  // Three raw points or fewer are no more than the seeds and hold no piece, so nothing is kept and
  // the current stroke stays as it is.
  if (rawStroke.count() <= kSeedPoints) return;
  undoBezierStrokes.push_back(std::move(bezierStroke));
  undoRawStrokes.push_back(std::move(rawStroke));
  // Must follow both pushes: the seeds are read from the last kept raw stroke, which is now the
  // one just finished.
  startNewStrokes(true);
}

void KPMaskLasso::cancelCurrentStroke() {
  startNewStrokes(true);
}

// Takes back the last kept stroke and drops any unfinished one. Testing the raw list is enough,
// since the smoothed list has the same length. Reseeding makes the next stroke continue from the
// stroke that is now last.
bool KPMaskLasso::undoStroke() {
  if (undoRawStrokes.empty()) return false;
  redoRawStrokes.push_back(std::move(undoRawStrokes.back()));
  redoBezierStrokes.push_back(std::move(undoBezierStrokes.back()));
  undoRawStrokes.pop_back();
  undoBezierStrokes.pop_back();
  startNewStrokes(true);
  return true;
}

bool KPMaskLasso::redoStroke() {
  if (redoRawStrokes.empty()) return false;
  undoRawStrokes.push_back(std::move(redoRawStrokes.back()));
  undoBezierStrokes.push_back(std::move(redoBezierStrokes.back()));
  redoRawStrokes.pop_back();
  redoBezierStrokes.pop_back();
  startNewStrokes(true);
  return true;
}

bool KPMaskLasso::undoUserAction() {
  const bool done = undoStroke();
  tellHost(true);
  return done;
}

bool KPMaskLasso::redoUserAction() {
  const bool done = redoStroke();
  tellHost(true);
  return done;
}

// ---- Apply ----

void KPMaskLasso::doApplyFloatingMask() {
  applyLasso();
  tellHost(false);
}

void KPMaskLasso::applyLasso() {
  if (undoBezierStrokes.empty() || !mSourceImage) return;
  oZLassoAlgo lasso(mSourceImage->size());
  // One flag spans all strokes, so tracking starts once and later strokes extend the same outline
  // instead of opening their own.
  bool first = true;
  for (const auto& stroke : undoBezierStrokes) {
    for (const plat::Point point : stroke.points()) {
      if (first) {
        lasso.startTracking(point);
        first = false;
      } else {
        lasso.nextPoint(point);
      }
    }
  }
  lasso.close();
  const auto values = settings();
  lasso.writeIntoAlphaOfImage(*mSourceImage, values->lassoSelectInside(), values->lassoFeatherRadius());
  undoBezierStrokes.clear();
  redoBezierStrokes.clear();
  undoRawStrokes.clear();
  redoRawStrokes.clear();
  // No seeds here: the applied outline is finished, and the next one starts wherever the finger
  // lands.
  startNewStrokes(false);
  // The new target has to be in place before the commit, which records the mask with the alpha
  // just written.
  oZAppData::getAppData()->setMaskTarget(KPMetalImage::createWithImage(*mSourceImage));
  commitMaskAction();
}

// ---- Touches ----

void KPMaskLasso::addTouchedPoint(plat::Point layerPoint) {
  plat::Point pixel = denormalizePoint(layerPoint);
  snapCurrentPoint(pixel);
  rawStroke.addPoint(pixel);
  updateBezierPoints();
}

void KPMaskLasso::touchesBeganAndTouches(plat::Point point, long touches) {
  // Counted even before set-up, so that the subtraction when the touch ends has its counterpart.
  numberOfTouches_ += touches;
  moveCount += 1;
  if (!initialized_) return;
  // Several fingers arriving together end the drawing: a stroke with enough events is kept, a
  // shorter one dropped, and no point is added. This event counts too, so one start, eight moves
  // and this one reach the ten needed.
  if (touches > 1) {
    if (moveCount >= kMinimumStrokeEvents) {
      endCurrentStroke();
    } else {
      cancelCurrentStroke();
    }
    tellHost(false);
    return;
  }
  addTouchedPoint(point);
  lastPoint = point;
  if (numberOfTouches_ == 1) {
    loupe_.scheduleAtTouch(mTouch());
  } else {
    loupe_.cancelTimer();
  }
  tellHost(false);
}

void KPMaskLasso::touchesMovedAndTouches(plat::Point point, long touches) {
  // A repeated position is skipped so that a resting finger neither adds duplicate raw points nor
  // counts towards the minimum number of events.
  if (numberOfTouches_ > 1 || touches > 1 || point == lastPoint || !initialized_) return;
  lastPoint = point;
  moveCount += 1;
  addTouchedPoint(point);
  loupe_.follow(mTouch());
}

void KPMaskLasso::touchesEndedAndTouches(plat::Point, long touches) {
  if (initialized_) {
    loupe_.cancelTimer();
    loupe_.hideAnimated();
    if (moveCount >= kMinimumStrokeEvents) {
      endCurrentStroke();
      if (settings()->lassoEnableAutoComplete()) applyFloatingMask();
    } else {
      cancelCurrentStroke();
    }
  }
  moveCount = 0;
  // Clamped, because a cancel may already have set the count to zero.
  numberOfTouches_ = std::max<int64_t>(0, numberOfTouches_ - touches);
  tellHost(false);
  const auto touch = mTouch();
  if (initialized_ && touch && touch->tapCount() > 1)
    if (const auto host = delegate()) host->highlightApplyButton();
}

// Unlike an end, a cancel clears the whole finger count whatever number it is given, and it never
// applies the outline, even with auto-complete on.
void KPMaskLasso::touchesCancelledAndTouches(plat::Point, long) {
  if (initialized_) {
    loupe_.cancelTimer();
    loupe_.hideAnimated();
    if (moveCount >= kMinimumStrokeEvents) {
      endCurrentStroke();
    } else {
      cancelCurrentStroke();
    }
  }
  moveCount = 0;
  numberOfTouches_ = 0;
  tellHost(false);
}

// ---- Buttons ----

std::optional<std::string> KPMaskLasso::buttonImageForIndex(int index) const {
  if (index == 0) return "undoStroke";
  if (index == 1) return "accept";
  return std::nullopt;
}

bool KPMaskLasso::isButtonEnabled(int index) const {
  // Depends on kept strokes alone, so a first stroke still being drawn enables neither button.
  return (index == 0 || index == 1) && !undoBezierStrokes.empty();
}

void KPMaskLasso::buttonPressed(int index) {
  if (!currentLayerAccepts(oZAppData::getAppData()->getCurrentLayer())) return;
  if (index == 1) {
    applyLasso();
  } else if (index == 0) {
    undoStroke();
    tellHost(true);
  }
}

// ---- Overlay ----

void KPMaskLasso::drawPoints(plat::graphics::GraphicsContext& context, plat::Size drawScale,
                             const std::vector<plat::Point>& points) const {
  plat::graphics::Path path;
  for (size_t i = 0; i < points.size(); ++i) {
    const plat::Point p{points[i].x * drawScale.width, points[i].y * drawScale.height};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  plat::graphics::GraphicsContext::StateSaver saver(context);
  // The same path is stroked twice: a wide translucent line in the scheme colour, then a thin
  // dashed white one. The order matters, as the wide line would otherwise tint the dashes.
  context.setLineWidth(4);
  context.setStrokeColor({mSR, mSG, mSB, 0.4});
  context.setLineCap(plat::graphics::LineCap::Round);
  context.setLineJoin(plat::graphics::LineJoin::Round);
  context.stroke(path);
  context.setLineWidth(1);
  context.setStrokeColor(plat::graphics::Color::white());
  const double dash = 3.0 * zoomFactor();
  context.setLineDash(0, {dash, dash});
  context.stroke(path);
}

void KPMaskLasso::drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                                   plat::Size drawScale, float, plat::Size) {
  // A piece has at least ten samples, so this limit passes over strokes that hold no piece yet.
  for (const auto& stroke : undoBezierStrokes)
    if (stroke.count() >= 4) drawPoints(context, drawScale, stroke.points());
  if (bezierStroke.count() >= 4) drawPoints(context, drawScale, bezierStroke.points());
}
