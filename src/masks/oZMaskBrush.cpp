/*
 * Paints a mask by stamping a soft round tip along the finger's path into the alpha of a GPU
 * target. Touch handlers only queue points under mLock; the render tick in runMetalTask makes or
 * refreshes target and tip, then has the queue drawn. processTouch turns moves into pending dabs
 * and tracks the stroke's extent, and stampPendingDabs sends the collected dabs as one draw. The
 * target must exist before the tip, because the tip's size is measured against it. When a stroke
 * is committed, its rectangle is derived from the extent.
 */
#include "masks/oZMaskBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "masks/KPMaskSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/oZBlendGlassView.h"

using namespace plat::gpu;

namespace {

constexpr int kAlphaChannel = 8;
constexpr int kAllChannels = 15;
constexpr float kSoftPressure = 0.03f;

// One slot serves all mask brushes and can be empty, so users test the pointer before calling it.
std::shared_ptr<oZBlendGlassView>& loupeSlot() {
  static plat::ProcessCache<std::shared_ptr<oZBlendGlassView>> loupe;
  return *loupe;
}

std::shared_ptr<KPMaskSettings> settings() {
  return KPMaskSettings::current();
}

plat::Size layerImageSize(const KPLayer& layer) {
  return layer.image() ? layer.image()->size() : plat::Size{};
}

}  // namespace

oZMaskBrush::oZMaskBrush() : KPMaskStrokeBrush({"mask brush", kLoupeSize, kLongPressSeconds, &loupeSlot}) {
  initPipeline();
}

oZMaskBrush::~oZMaskBrush() {
  // The loupe is shared and outlives this brush, so it has to be hidden here or it could stay on
  // screen.
  if (const auto loupe = loupeSlot()) loupe->hide();
}

std::shared_ptr<oZBlendGlassView> oZMaskBrush::sharedLoupe() {
  return loupeSlot();
}

void oZMaskBrush::initPipeline() {
  const auto context = KPMetalContext::defaultContext();
  // Without a GPU context the brush still exists, but has no pipeline; stampPendingDabs then logs
  // and drops its dabs.
  if (!context || !context->device()) return;
  mSampleState = kppass::makeLinearClampSampler(*context, "MaskBrush");
  kppass::PipelineRequest request{"MaskBrush", "mask_brush_vertex_shader", "mask_brush_fragment_shader"};
  // Stamps touch nothing but alpha. With the factors below, the new alpha is the old one times the
  // source's: a source of 0.8 takes 1.0 to 0.8 and a second dab takes it to 0.64. A source of 1
  // changes nothing, so the tip must hold 255 wherever it has no effect.
  request.writeMask = ColorWriteMask::Alpha;
  request.blendingEnabled = true;
  request.sourceRGBBlendFactor = BlendFactor::One;
  request.sourceAlphaBlendFactor = BlendFactor::Zero;
  request.destinationRGBBlendFactor = BlendFactor::SourceColor;
  request.destinationAlphaBlendFactor = BlendFactor::SourceColor;
  std::string error;
  mPipelineState = kppass::makeRenderPipeline(*context, request, error);
  if (!mPipelineState) plat::logError("Error occurred : {}", error);
  // Two floats, x and y, for each dab.
  mVertexBuffer = context->device()->newBuffer(size_t(mMaxVertices) * 2 * sizeof(float));
}

// ---- Tip ----

int oZMaskBrush::isPointInEllipseXYSmoothnessPressure(const plat::Rect& box, int x, int y, float smoothness,
                                                      float pressure) {
  const double h = box.size.height;
  const double cx = box.origin.x + box.size.width / 2, cy = box.origin.y + h / 2;
  const double dy = y - cy;
  // Scaling x by height over width turns the ellipse into a circle of diameter h, so one squared
  // radius serves both axes.
  const double dx = (h / box.size.width) * (x - cx);
  const double e = dx * dx + dy * dy;
  const double r2 = h * h / 4;
  if (e >= r2) return 0;
  // The strength is full inside the core and then falls in a straight line with the squared
  // distance. For a 100 x 100 box, smoothness 0.5 and pressure 1, r2 is 2500 and the core 1250; a
  // point 40 from the centre has e = 1600 and gets 255 - 350 * 255 / 1250, cut to 183. At
  // smoothness 0 the core equals r2, so the last line, which would divide by zero, is not reached.
  const double core = r2 * (1 - smoothness);
  const double strength = std::floor(double(pressure) * 255);
  if (e < core) return int(double(pressure) * 255);
  return int(strength - (e - core) * strength / (r2 - core));
}

std::vector<uint8_t> oZMaskBrush::tipValues(float smoothness, float pressure, float pointSize, float aspect) {
  std::vector<uint8_t> values(size_t(kTipSide) * kTipSide, 0);
  // A tip of at most 2 pixels is all zeros, the value of full strength, whatever the smoothness
  // and pressure; there is no room for a soft edge.
  if (pointSize <= 2) return values;
  plat::Rect box{0, 0, kTipSide, kTipSide};
  // The longer axis fills the tile and the other one shrinks: aspect 2 leaves a quarter of the
  // side free left and right, aspect 0.5 a quarter above and below.
  if (aspect >= 1) {
    const double inset = (kTipSide - kTipSide / double(aspect)) / 2;
    box = {inset, 0, kTipSide - 2 * inset, kTipSide};
  } else {
    const double inset = (kTipSide - kTipSide * double(aspect)) / 2;
    box = {0, inset, kTipSide, kTipSide - 2 * inset};
  }
  for (int y = 0; y < kTipSide; ++y) {
    for (int x = 0; x < kTipSide; ++x) {
      const int v = isPointInEllipseXYSmoothnessPressure(box, x, y, smoothness, pressure);
      // Inverted because stamps multiply: full strength is stored as 0, no effect as 255.
      values[size_t(y) * kTipSide + size_t(x)] = uint8_t(255 - std::clamp(v, 0, 255));
    }
  }
  return values;
}

void oZMaskBrush::createBrushWithSmoothnessAndPressurePointSizeAndAspect(float smoothness, float pressure,
                                                                         float pointSize, float aspect) {
  const auto values = tipValues(smoothness, pressure, pointSize, aspect);
  oZImage tip(kTipSide, kTipSide);
  // All four channels get the same value, so colour and alpha of the tip agree.
  for (size_t i = 0; i < values.size(); ++i) std::memset(tip.pixelArray() + i * 4, values[i], 4);
  mBrushImage = KPMetalImage::createWithImage(tip);
}

void oZMaskBrush::createBrush(float) {
  const auto values = settings();
  const float smoothness = values->brushSmoothness();
  // A harder tip presses harder: smoothness 0 gives 1.0, 0.5 gives 0.6 and 1 gives 0.2. The soft
  // brush uses its fixed low pressure instead, so that repeated dabs build up slowly.
  const float pressure = values->brushIsSoft() ? kSoftPressure : (1 - smoothness) * 0.8f + 0.2f;
  // Has to come before the tip is made, since tipValues treats very small sizes differently.
  mPointSize_ = float(getPointSizeForScreenSize(values->brushSize()));
  createBrushWithSmoothnessAndPressurePointSizeAndAspect(smoothness, pressure, mPointSize_,
                                                         computeForegroundAspect());
}

float oZMaskBrush::computeForegroundAspect() const {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  if (appData->viewOnlyLayer() || !layer || !layer->image()) return 1;
  const plat::Size canvas = appData->layerStack().baseSize();
  const plat::Size image = layerImageSize(*layer);
  const plat::Size scale = layer->blendInfo().scale;
  if (canvas.height <= 0 || scale.height <= 0 || image.height <= 0) return 1;
  // How much wider a layer pixel appears on the canvas than it is high. Canvas 1000 x 500 with
  // scale 0.5 in both directions shows 500 x 250, an aspect of 2; with a 400 x 400 image the
  // result is 2, so the tip is made half as wide and looks round once stretched.
  return float((canvas.width * scale.width / (canvas.height * scale.height)) / (image.width / image.height));
}

double oZMaskBrush::getPointSizeForScreenSize(double size) const {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  if (!layer || !layer->image() || !brushTarget_) return size;
  const double angle = appData->viewOnlyLayer() ? 0 : layer->blendInfo().angle;
  // Two steps of the brush's length at right angles, turned with the layer so that they run along
  // its own axes.
  const plat::Point across{size * std::cos(angle), size * std::sin(angle)};
  const plat::Point down{-size * std::sin(angle), size * std::cos(angle)};
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const auto origin = ui->convertViewPointToCurrentLayerPoint({0, 0});
  const auto first = ui->convertViewPointToCurrentLayerPoint(across);
  const auto second = ui->convertViewPointToCurrentLayerPoint(down);
  if (!origin || !first || !second) {
    plat::logError("The brush size cannot be measured on the current layer; using {} pixels", size);
    return size;
  }
  const plat::Size image = layerImageSize(*layer);
  const auto distance = [&](plat::Point a, plat::Point b) {
    // Layer points are fractions of the layer, so they are scaled to image pixels before
    // measuring.
    return std::hypot((b.x - a.x) * image.width, (b.y - a.y) * image.height);
  };
  // Takes the longer of the two lengths, because the tip's longer axis fills its tile. If 40 on
  // screen spans 200 image pixels one way and 100 the other, with an image 1000 wide and a target
  // 500 wide, the result is 500 * 200 / 1000 = 100.
  return brushTarget_->size().width * std::max(distance(*origin, *first), distance(*origin, *second)) /
         image.width;
}

// ---- Target ----

void oZMaskBrush::initTargets() {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  if (!layer || !layer->image()) {
    plat::logError("The mask brush has no current layer to make its target for");
    return;
  }
  const plat::Size scale = layer->blendInfo().scale;
  // The target grows with the zoom up to the supported limit: zoom 2 with scales of 0.5 and 0.75
  // asks for 2 * 1024 * 0.5 = 1024.
  const double side = std::min(double(currentZoom()) * 1024 * std::min(scale.width, scale.height),
                               double(oZCommon::getMaxSupportedMaskDim()));
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(int(side), layerImageSize(*layer));
  brushTarget_ = KPMetalImage::createWithSize(size);
  // Starts at full alpha, the neutral value for stamps that multiply.
  brushTarget_->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  appData->setMaskTarget(brushTarget_);
}

plat::Point oZMaskBrush::toTargetPixels(plat::Point layerPoint) const {
  const plat::Size size = brushTarget_ ? brushTarget_->size() : plat::Size{};
  return {layerPoint.x * size.width, layerPoint.y * size.height};
}

// ---- Render tick ----

void oZMaskBrush::runMetalTask() {
  switch (mCurrentTask()) {
    case oZMaskBrushTaskSetup:
      // The watch must be set first, because its zoom is what the target and tip are made for.
      viewWatch_.setUp(currentZoom(), mCanvasSize());
      makeTargetAndTip(viewWatch_.zoom());
      setMCurrentTask(oZMaskBrushTaskDraw);
      break;
    case oZMaskBrushTaskDraw:
      remakeIfViewChanged();
      break;
    case oZMaskBrushTaskRebuildTip:
      // Makes a new tip but keeps the target, so what has been painted so far stays.
      createBrush(viewWatch_.zoom());
      setMCurrentTask(oZMaskBrushTaskDraw);
      break;
    default:
      plat::logError("The mask brush met an unknown task {}", mCurrentTask());
      setMCurrentTask(oZMaskBrushTaskDraw);
  }
  // Runs after whichever task was met, so touches queued before the setup are drawn in the same
  // tick that made the target.
  drawQueuedTouches();
}

bool oZMaskBrush::endedStrokeWaits() const {
  // A cancelled stroke counts as well, since processTouch ends both kinds through endStroke.
  return std::any_of(mTouchQueue.begin(), mTouchQueue.end(), [](const auto& queued) {
    return queued.touchType == KPQueuedTouch::kEnded || queued.touchType == KPQueuedTouch::kCancelled;
  });
}

bool oZMaskBrush::processTouch(const oZTouchEventQueueNode& node) {
  const plat::Point point = toTargetPixels(node.point);
  // The extent is kept in layer fractions, not target pixels; strokeRectangle does the scaling.
  const auto extend = [this](plat::Point layerPoint) {
    extent_.minimum = {std::min(extent_.minimum.x, layerPoint.x), std::min(extent_.minimum.y, layerPoint.y)};
    extent_.maximum = {std::max(extent_.maximum.x, layerPoint.x), std::max(extent_.maximum.y, layerPoint.y)};
  };
  bool commit = false;
  switch (node.touchType) {
    case KPQueuedTouch::kBegan:
      // Sets the start without a dab, so a tap that never moves paints nothing.
      mCurrentTouchPoint = mLastTouchPoint = point;
      extent_ = {node.point, node.point};
      mNumberOfMoves = 0;
      break;
    case KPQueuedTouch::kMoved:
      mCurrentTouchPoint = point;
      // A move refused because several fingers are down does not widen the extent. The last point
      // still advances, so drawing later resumes from there and no line bridges the gap.
      if (drawBrushFromToPoint(mLastTouchPoint, point)) extend(node.point);
      mLastTouchPoint = point;
      ++mNumberOfMoves;
      break;
    case KPQueuedTouch::kEnded:
    case KPQueuedTouch::kCancelled:
      commit = endStroke(node.touchType, brushTarget_);
      break;
    default:
      plat::logError("The mask brush met a queued touch of unknown type {}", node.touchType);
  }
  if (commit) {
    const plat::Size size = brushTarget_ ? brushTarget_->size() : plat::Size{1, 1};
    std::scoped_lock properties(propertyLock_);
    brushBoundRect_ = strokeRectangle(extent_.minimum, extent_.maximum, size, mPointSize_);
  }
  return commit;
}

// ---- Dabs ----

std::vector<plat::Point> oZMaskBrush::dabsFromTo(plat::Point from, plat::Point to, float pointSize) {
  // A size of 100 gives a spacing of 5. From (0, 0) to (50, 20) that makes 10 dabs in steps of (5,
  // 2), ending at (45, 18).
  const double spacing = std::clamp(double(pointSize) / 20, 1.0, 10.0);
  const int count =
      std::max(1, int(std::floor(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / spacing)));
  const plat::Point start{std::trunc(from.x), std::trunc(from.y)};
  const plat::Point end{std::trunc(to.x), std::trunc(to.y)};
  const plat::Point step{(end.x - start.x) / count, (end.y - start.y) / count};
  std::vector<plat::Point> dabs;
  dabs.reserve(size_t(count));
  dabs.push_back(start);
  // Stops short of the end point, which the next move stamps as its start; stamping it twice would
  // multiply the alpha there twice. A move shorter than the spacing still gets the one dab at its
  // start.
  for (int k = 1; k < count; ++k)
    dabs.push_back({std::round(start.x + k * step.x), std::round(start.y + k * step.y)});
  return dabs;
}

bool oZMaskBrush::drawBrushFromToPoint(plat::Point from, plat::Point to) {
  {
    std::scoped_lock guard(mLock);
    if (mNumberOfTouches > 1) return false;
  }
  const auto dabs = dabsFromTo(from, to, mPointSize_);
  pendingDabs_.insert(pendingDabs_.end(), dabs.begin(), dabs.end());
  return true;
}

// The dabs of all moves met since the last stamp go into the target as one
// draw: points blend in their order within a draw as across draws, so the
// target is what a draw per move gave, for one wait and one submission.
void oZMaskBrush::stampPendingDabs() {
  if (pendingDabs_.empty()) return;
  std::vector<plat::Point> dabs;
  // Taken out before the checks, so dabs that cannot be stamped are dropped and not tried again on
  // the next tick.
  dabs.swap(pendingDabs_);
  const auto context = KPMetalContext::defaultContext();
  if (!mPipelineState || !brushTarget_ || !brushTarget_->texture() || !mBrushImage || !context) {
    plat::logError("The mask brush cannot stamp {} dabs: its pipeline, target, tip or GPU context is missing",
                   dabs.size());
    return;
  }
  stampInto(brushTarget_, mPipelineState, dabs, [&](RenderCommandEncoder& encoder) {
    if (int(dabs.size()) > mMaxVertices) {
      while (mMaxVertices < int(dabs.size())) mMaxVertices *= 2;
      // The old positions need not be carried over, as the loop below writes all of them anew.
      mVertexBuffer = context->device()->newBuffer(size_t(mMaxVertices) * 2 * sizeof(float));
    }
    const plat::Size size = brushTarget_->size();
    auto* positions = static_cast<float*>(mVertexBuffer->contents());
    for (size_t i = 0; i < dabs.size(); ++i) {
      // Target pixels become clip coordinates from -1 to 1, with y turned round because it points
      // up there: y = 50 in a target 200 high becomes 0.5.
      positions[2 * i] = float(2 * dabs[i].x / size.width - 1);
      positions[2 * i + 1] = float(1 - 2 * dabs[i].y / size.height);
    }
    encoder.setVertexBuffer(mVertexBuffer, 0, 0);
    // One size and one tip serve the whole batch, so dabs that are to keep theirs must be stamped
    // before createBrush changes them.
    encoder.setVertexBytes(&mPointSize_, sizeof(float), 1);
    encoder.setFragmentTexture(mBrushImage->texture(), 0);
    encoder.setFragmentSamplerState(mSampleState, 0);
    encoder.drawPrimitives(PrimitiveType::Point, 0, uint32_t(dabs.size()));
  });
}

// ---- Touches ----

// Touches are queued whatever the brush is doing: a stroke that begins
// before the first tick made the target, while the tip is remade or while
// the last stroke waits for its commit is drawn and committed after it.
void oZMaskBrush::touchesBeganAndTouches(plat::Point point, long touches) {
  long down = 0;
  {
    std::scoped_lock guard(mLock);
    if (const auto loupe = loupeSlot()) loupe->reset();
    mTouchedMoved = false;
    mNumberOfTouches += touches;
    down = mNumberOfTouches;
    mTouchStartPoint = mLastPoint = point;
    queueLocked(point, KPQueuedTouch::kBegan);
  }
  stopTimer();
  // A second finger stops the timer above and does not start it again. The weak pointer keeps a
  // running timer from holding the brush alive.
  if (down == 1) startLongPressTimer(weak_from_this());
}

// Every move is queued: the tick draws them all in order, so the stroke
// follows the finger however many moves arrive between two ticks.
void oZMaskBrush::touchesMovedAndTouches(plat::Point point, long) {
  // A repeated position is no move: it is not queued and leaves mTouchedMoved as it was.
  if (point == mLastPoint) return;
  mLastPoint = point;
  mTouchedMoved = true;
  bool drawing = false;
  {
    std::scoped_lock guard(mLock);
    queueLocked(point, KPQueuedTouch::kMoved);
    // A second finger does not clear the flag, so a stroke already under way still counts as
    // drawing here; moves that start with two fingers down do not.
    if (mNumberOfTouches <= 1) mIsDrawing = true;
    drawing = mIsDrawing;
  }
  if (!drawing) {
    hideLoupe();
    stopTimer();
  } else if (!sLoupeHidden) {
    updateLoupe();
  }
}

void oZMaskBrush::touchesEndedAndTouches(plat::Point point, long) {
  endTouchSequence(KPQueuedTouch::kEnded, point);
}

void oZMaskBrush::touchesCancelledAndTouches(plat::Point point, long) {
  endTouchSequence(KPQueuedTouch::kCancelled, point);
}

void oZMaskBrush::endTouchSequence(int type, plat::Point point) {
  stopTimer();
  {
    std::scoped_lock guard(mLock);
    {
      std::scoped_lock properties(propertyLock_);
      // Cleared before the end is queued and under the same hold of mLock. Code that takes both
      // locks must take mLock first, as here, or the two could deadlock.
      lastActionCommited_ = false;
    }
    // The host passes moves on at its own rate; a stroke reaches the point
    // where the finger lifted even when the last moves were not passed on.
    if (type == KPQueuedTouch::kEnded && mTouchedMoved && point != mLastPoint) {
      mLastPoint = point;
      // Queued ahead of the end, so the missing last stretch is drawn before the stroke is
      // finished.
      queueLocked(point, KPQueuedTouch::kMoved);
    }
    // The system cancels every touch at once.
    mNumberOfTouches = type == KPQueuedTouch::kCancelled ? 0 : std::max(0L, mNumberOfTouches - 1);
    // The end carries the last point known, so the position passed in with a cancel is not used.
    // The count above stops at 0 even when an end comes without its begin.
    queueLocked(mLastPoint, type);
    mIsDrawing = false;
  }
  hideLoupe();
}

plat::Rect oZMaskBrush::strokeRectangle(plat::Point minimum, plat::Point maximum, plat::Size targetSize,
                                        float pointSize) {
  const double w = targetSize.width, h = targetSize.height, half = double(pointSize) / 2;
  // Half the point size is taken off because the extent holds dab centres. With a width of 1000, a
  // minimum of 0.4 and a point size of 40 the left edge is at 380 before padding; a maximum of 0.6
  // then gives a width of 200 + 40 before padding.
  const double x = std::clamp((std::round(w * minimum.x - half) - kStrokePadding) / w, 0.0, 1.0);
  const double y = std::clamp((std::round(h * minimum.y - half) - kStrokePadding) / h, 0.0, 1.0);
  double width =
      std::max(std::round(w * (maximum.x - minimum.x) + pointSize) + 2 * kStrokePadding, kMinStrokeSide) / w;
  double height =
      std::max(std::round(h * (maximum.y - minimum.y) + pointSize) + 2 * kStrokePadding, kMinStrokeSide) / h;
  // Cuts the far side at the layer's edge: x = 0.9 with a width of 0.3 keeps 0.1. The result stays
  // in layer fractions between 0 and 1.
  if (x + width > 1) width = 1 - x;
  if (y + height > 1) height = 1 - y;
  return {x, y, width, height};
}

// ---- Long press and loupe ----

bool oZMaskBrush::shouldMagnifyShow() const {
  // A magnifier type of 0 turns the loupe off.
  return oZSettings::getSettings().magnifierType() != 0;
}
