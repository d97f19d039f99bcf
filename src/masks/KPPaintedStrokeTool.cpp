/*
 * Turns touches in normalised layer coordinates into strokes in working pixels, held in mStrokes,
 * mRedoQueue and mCurrentStroke. Finishing, undoing, redoing or removing a stroke redraws the
 * stroke picture from the whole list, while the overlay draws the same strokes at screen widths.
 * During the set-up task touches wait in waiting_ until installMaskTarget has fixed the working
 * size. mLock is recursive because methods that hold it call createImageFromStrokes, which takes
 * it again; the host is told after the lock is released.
 */
#include "masks/KPPaintedStrokeTool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/foundation/Invariant.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "uikit/KPQueuedTouch.h"

using plat::graphics::Color;
using plat::graphics::GraphicsContext;
using plat::graphics::Path;

namespace {

float zoomFactor() {
  return KPDataUIInterface::getDataUIInterface()->zoomInfo().zoomScale;
}

// Rounded half away from zero in single precision, as positions are compared.
plat::Point rounded(plat::Point p) {
  return {double(std::round(float(p.x))), double(std::round(float(p.y)))};
}

}  // namespace

// ---- Sizes ----

plat::Size KPPaintedStrokeTool::workingSizeForLayerSize(plat::Size layerSize) {
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxImageSize, layerSize);
}

// How far the layer's placement stretches its image: the aspect as placed divided by the image's
// own. With a base of 1000 x 500, a scale of (1, 0.5) and an 800 x 400 image, it is (1000 / 250) /
// 2 = 2, twice as wide as the image's shape; equal scales would give 1. Without an image it is 1.
float KPPaintedStrokeTool::computeForegroundAspect() {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  if (!layer || !layer->image()) return 1;
  const plat::Size base = appData->layerStack().baseSize();
  const plat::Size scale = layer->blendInfo().scale;
  const plat::Size image = layer->image()->size();
  return float((base.width * scale.width) / (base.height * scale.height) / (image.width / image.height));
}

float KPPaintedStrokeTool::getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(float screenSize, float zoom,
                                                                               plat::Size canvasSize) const {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  // Written as negated comparisons so that NaN is refused too; the size then comes back unchanged.
  if (!layer || !layer->image() || !(zoom > 0) || !(canvasSize.width > 0) || !(canvasSize.height > 0))
    return screenSize;
  plat::Size base = appData->layerStack().baseSize();
  plat::Size scale = layer->blendInfo().scale;
  // Viewed alone, the layer is shown without its placement, so the image itself serves as the
  // base.
  if (appData->viewOnlyLayer()) {
    base = layer->image()->size();
    scale = {1, 1};
  }
  if (!(base.width > 0) || !(base.height > 0) || !(scale.width > 0) || !(scale.height > 0)) return screenSize;
  const float k = computeForegroundAspect();
  // A base narrower in shape than the canvas is limited by its height, any other by its width.
  // Width example: 20 points at zoom 2 in a canvas 400 wide over a base 1000 wide cover 1000 * 20
  // / 2 / 400 = 25 base pixels. At a working width of 1024 and scale 1 that is 25.6 working
  // pixels; at scale 0.5 it is 51.2. The stretch factor is at least 1, so it never thins the
  // brush.
  if (base.width / base.height < canvasSize.width / canvasSize.height) {
    const float part = float(base.height * screenSize * std::max(1.0f / k, 1.0f) / zoom / canvasSize.height);
    return float(workingSize_.height * part / base.height / scale.height);
  }
  const float part = float(base.width * screenSize * std::max(k, 1.0f) / zoom / canvasSize.width);
  return float(workingSize_.width * part / base.width / scale.width);
}

// ---- Strokes ----

bool KPPaintedStrokeTool::readyToApply() const {
  std::scoped_lock guard(mLock);
  return !mStrokes.empty();
}

// Both buttons depend on there being a finished stroke; a stroke still being drawn does not count.
bool KPPaintedStrokeTool::isButtonEnabled(int index) const {
  return (index == 0 || index == 1) && readyToApply();
}

std::vector<oZLassoStroke> KPPaintedStrokeTool::strokes() const {
  std::scoped_lock guard(mLock);
  return mStrokes;
}

std::vector<oZLassoStroke> KPPaintedStrokeTool::redoQueue() const {
  std::scoped_lock guard(mLock);
  return mRedoQueue;
}

std::optional<oZLassoStroke> KPPaintedStrokeTool::currentStroke() const {
  std::scoped_lock guard(mLock);
  return mCurrentStroke;
}

void KPPaintedStrokeTool::tellHost(bool redraw, bool buttons) const {
  const auto host = delegate();
  if (!host) return;
  if (redraw) host->redrawRequired();
  if (buttons) host->updateButtons();
}

bool KPPaintedStrokeTool::undoUserAction() {
  {
    std::scoped_lock guard(mLock);
    if (mStrokes.empty()) return false;
    // The latest stroke goes to the back of the redo queue and redo takes from the back, so
    // strokes return in the reverse order of their undoing.
    mRedoQueue.push_back(std::move(mStrokes.back()));
    mStrokes.pop_back();
    rebuildStrokeImage();
  }
  tellHost(true, true);
  return true;
}

bool KPPaintedStrokeTool::redoUserAction() {
  {
    std::scoped_lock guard(mLock);
    if (mRedoQueue.empty()) return false;
    mStrokes.push_back(std::move(mRedoQueue.back()));
    mRedoQueue.pop_back();
    rebuildStrokeImage();
  }
  tellHost(true, true);
  return true;
}

void KPPaintedStrokeTool::removeLastStroke() {
  {
    std::scoped_lock guard(mLock);
    if (mStrokes.empty()) return;
    // Unlike undoUserAction, this drops the stroke for good: it does not enter the redo queue.
    mStrokes.pop_back();
    rebuildStrokeImage();
  }
  tellHost(true, true);
}

// Leaves the redo queue and the stroke in progress alone and does not tell the host. The rebuilt
// picture is blank, or null when the working size is not positive.
void KPPaintedStrokeTool::clearStrokes() {
  std::scoped_lock guard(mLock);
  mStrokes.clear();
  rebuildStrokeImage();
}

// currentTask_ must have left kTaskSetup before this call, otherwise keptForSetUp would queue the
// handed-over touches again. The size is stored first because the touch hooks scale by it.
void KPPaintedStrokeTool::installMaskTarget(plat::Size size) {
  workingSize_ = size;
  mMaskTarget = KPMetalImage::createWithSize(size);
  mMaskTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, 15);
  oZAppData::getAppData()->setMaskTarget(mMaskTarget);
  // Strokes begun before the working size was known are drawn now, as if
  // just made.
  waiting_.handOver(*this);
}

void KPPaintedStrokeTool::abandonSetUp(std::string_view where) {
  const size_t dropped = waiting_.drop();
  {
    std::scoped_lock guard(mLock);
    // Reset here because clearStrokes handles finished strokes only.
    mCurrentStroke.reset();
    mPreStrokePoints.clear();
  }
  clearStrokes();
  plat::reportInvariant(where, "no current layer with an image to work on; {} waiting touches dropped",
                        dropped);
}

// ---- Touches ----

plat::Point KPPaintedStrokeTool::toWorkingPixels(plat::Point layerPoint) const {
  // At a working size of 1024 x 768, the layer point (0.5, 0.25) becomes (512, 192).
  return {layerPoint.x * workingSize_.width, layerPoint.y * workingSize_.height};
}

void KPPaintedStrokeTool::startStroke() {
  // Sized at once for the tool's view, so that a stroke that ends before the
  // overlay has drawn it still has a width; each overlay draw refreshes it.
  const float z = zoomFactor();
  mCurrentStroke = oZLassoStroke();
  // Kept with the stroke so that drawStrokesOnContext can rescale its width when the zoom changes
  // later.
  mCurrentStroke->zoomScale = z;
  mCurrentStroke->screenSize = screenSizeForZoom(z);
  mCurrentStroke->strokeSize =
      getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(mCurrentStroke->screenSize, z, mCanvasSize());
}

// Before the set-up there is no working size to place points in: touches
// wait for it.
bool KPPaintedStrokeTool::keptForSetUp(int type, plat::Point point, long touches) {
  if (currentTask_ != kTaskSetup) return false;
  waiting_.keep(type, point, touches, mTouch());
  return true;
}

void KPPaintedStrokeTool::touchesBeganAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kBegan, point, touches)) return;
  const plat::Point p = toWorkingPixels(point);
  {
    std::scoped_lock guard(mLock);
    mMoveCount = 0;
    mPreStrokePoints.clear();
    // The rounded position is for comparing with later moves; the list takes the exact one.
    mLastPoint = rounded(p);
    mPreStrokePoints.push_back(p);
    // Adds up over events, so a second finger that lands later brings the count to 2 and stops the
    // loupe's timer.
    mNumberOfTouches += touches;
  }
  if (mNumberOfTouches == 1) {
    loupe_.scheduleAtTouch(mTouch());
  } else {
    loupe_.cancelTimer();
  }
}

void KPPaintedStrokeTool::touchesMovedAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kMoved, point, touches)) return;
  const plat::Point p = toWorkingPixels(point);
  const auto touch = mTouch();
  std::scoped_lock guard(mLock);
  // Runs before the checks below, so the original points also include moves that stay within one
  // pixel, and the stroke begins with the first move.
  if (keepsOriginalPoints()) {
    if (!mCurrentStroke) startStroke();
    mCurrentStroke->addOriginalPoint(p);
    if (mNumberOfTouches == 1) loupe_.follow(touch);
  }
  const plat::Point r = rounded(p);
  // Moves within a pixel do not count towards the sixth: x positions 10.2 and 10.4 both round to
  // 10.
  if (r == mLastPoint) return;
  mMoveCount += 1;
  mLastPoint = r;
  // With several fingers down the move adds no point to the pre-stroke list or to points().
  if (touches > 1 || mNumberOfTouches > 1) return;
  if (mMoveCount <= kPreStrokeMoves) {
    mPreStrokePoints.push_back(r);
    return;
  }
  if (!mCurrentStroke) startStroke();
  // At the sixth counted move of a one-finger stroke, the list holds the starting position and
  // five moves. These six go in first, in order, and the current position follows as the seventh
  // point.
  if (mMoveCount == kPreStrokeMoves + 1) {
    for (const plat::Point early : mPreStrokePoints) mCurrentStroke->addPoint(early);
    mPreStrokePoints.clear();
    // Painting has clearly begun, so the loupe appears without waiting for the timer.
    loupe_.showAtTouch(touch);
  }
  mCurrentStroke->addPoint(r);
  if (!keepsOriginalPoints()) loupe_.follow(touch);
}

void KPPaintedStrokeTool::touchesEndedAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kEnded, point, touches)) return;
  loupe_.cancelTimer();
  bool finished = false;
  {
    std::scoped_lock guard(mLock);
    // A touch that ended before a stroke was started, such as a tap, adds nothing and leaves the
    // buttons as they are.
    if (mCurrentStroke) {
      mStrokes.push_back(std::move(*mCurrentStroke));
      mCurrentStroke.reset();
      rebuildStrokeImage();
      finished = true;
    }
    // Held at zero, so an end without a counted begin cannot make the number negative.
    mNumberOfTouches = std::max(0L, mNumberOfTouches - 1);
  }
  // No redraw is asked for, because KPMaskView::forward marks itself for display after the hook.
  if (finished) tellHost(false, true);
  loupe_.hideAnimated();
}

void KPPaintedStrokeTool::touchesCancelledAndTouches(plat::Point point, long touches) {
  if (keptForSetUp(KPQueuedTouch::kCancelled, point, touches)) return;
  loupe_.cancelTimer();
  {
    std::scoped_lock guard(mLock);
    // Only the unfinished stroke is lost; finished strokes and the picture stay as they were.
    mCurrentStroke.reset();
    mNumberOfTouches = 0;
  }
  tellHost(false, true);
  loupe_.hideAnimated();
}

// ---- Drawing ----

const std::vector<plat::Point>& KPPaintedStrokeTool::drawnPoints(const oZLassoStroke& stroke) const {
  return keepsOriginalPoints() ? stroke.originalPoints() : stroke.points();
}

// Serves both the picture and the overlay. The width is in the units of the context: working
// pixels for the bitmap, view points on screen. Callers hold mLock while the stroke is read.
void KPPaintedStrokeTool::drawStrokeOnContext(GraphicsContext& context, plat::Size drawScale,
                                              const oZLassoStroke& stroke, float width, bool drawBrushTip,
                                              bool onBitmap, plat::Size canvasSize) const {
  const auto& points = drawnPoints(stroke);
  if (points.empty()) return;
  GraphicsContext::StateSaver saver(context);
  context.setLineWidth(width);
  context.setLineCap(plat::graphics::LineCap::Round);
  context.setLineJoin(plat::graphics::LineJoin::Round);
  context.setStrokeColor(onBitmap ? bitmapColorForStrokeSize(stroke.strokeSize) : Color{1, 0, 0, 1});
  Path path;
  for (size_t i = 0; i < points.size(); ++i) {
    plat::Point p{points[i].x * drawScale.width, points[i].y * drawScale.height};
    // Points beyond the picture are pulled to its edge, so x = -30 becomes 0 and x = 1100 in a
    // width of 1024 becomes 1024.
    if (onBitmap) p = {std::clamp(p.x, 0.0, canvasSize.width), std::clamp(p.y, 0.0, canvasSize.height)};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  context.stroke(path);
  // Drawn after the plain line so that the decoration lies on top of it.
  if (!onBitmap) decorateScreenStroke(context, path);
  if (!drawBrushTip) return;
  const plat::Point last{points.back().x * drawScale.width, points.back().y * drawScale.height};
  // Clears a dash that the decoration may have set, so the ring around the tip is solid.
  context.setLineDash(0, {});
  context.setLineWidth(1);
  context.setStrokeColor(Color::white());
  // A ring as wide as the brush, centred on the last point: at (100, 60) with width 20 its box
  // starts at (90, 50).
  context.stroke(Path::ellipseInRect({{last.x - width / 2, last.y - width / 2}, {width, width}}));
}

std::shared_ptr<oZImage> KPPaintedStrokeTool::createImageFromStrokes() {
  std::scoped_lock guard(mLock);
  const int width = int(workingSize_.width), height = int(workingSize_.height);
  if (width <= 0 || height <= 0) return nullptr;
  const auto bitmap = plat::graphics::BitmapContext::create(width, height);
  if (!bitmap) return nullptr;
  for (const auto& stroke : mStrokes)
    drawStrokeOnContext(*bitmap, {1, 1}, stroke, stroke.strokeSize, false, true, workingSize_);
  auto image = std::make_shared<oZImage>(width, height);
  const auto data = bitmap->data();
  // Copied row by row because the bitmap's rows may be longer than width * 4 bytes, while the
  // image's rows follow each other without gaps.
  for (int y = 0; y < height; ++y)
    std::memcpy(image->pixelArray() + size_t(y) * size_t(width) * 4,
                data.data() + size_t(y) * size_t(bitmap->bytesPerRow()), size_t(width) * 4);
  // The pixels were written straight into the buffer, so the image and its alpha are marked as
  // changed by hand.
  image->forceDirty();
  image->forceAlphaDirty();
  return image;
}

void KPPaintedStrokeTool::drawStrokesOnContext(GraphicsContext& context, plat::Size drawScale,
                                               plat::Size canvasSize) {
  std::scoped_lock guard(mLock);
  const float z = zoomFactor();
  for (const auto& stroke : mStrokes) {
    if (drawnPoints(stroke).size() < 2) continue;
    // Finished strokes grow and shrink with the zoom: one made 20 points wide at zoom 1 is drawn
    // 50 points wide at zoom 2.5. Its strokeSize stays fixed, so the picture does not change.
    drawStrokeOnContext(context, drawScale, stroke, stroke.screenSize * z / stroke.zoomScale, false, false,
                        canvasSize);
  }
  if (!mCurrentStroke || drawnPoints(*mCurrentStroke).size() < 2) return;
  // The stroke in progress keeps its screen width rule at the current zoom, and both sizes are
  // stored back. The values from the last draw before the finger lifts are thus the ones the
  // picture uses.
  mCurrentStroke->screenSize = screenSizeForZoom(z);
  mCurrentStroke->strokeSize =
      getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(mCurrentStroke->screenSize, z, canvasSize);
  drawStrokeOnContext(context, drawScale, *mCurrentStroke, mCurrentStroke->screenSize, true, false,
                      canvasSize);
}
