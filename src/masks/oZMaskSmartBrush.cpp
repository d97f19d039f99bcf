/*
 * Paints a colour-aware mask by stamping point sprites into a target that starts at full alpha.
 * The touch hooks queue layer-normalised points under mLock, and the render tick makes the
 * resources and then handles the queue through processTouch(). There a touch-down picks seed
 * colours, a move adds a dab to the pending list, and a lift ends the stroke and takes its extent
 * from endedExtents_. stampPendingDabs() draws the waiting dabs in one pass. Points become target
 * pixels only in processTouch(), so the target has to exist before the queue is handled.
 */
#include "masks/oZMaskSmartBrush.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZEdgeDetector.h"
#include "masks/oZInPlaceBlur.h"
#include "masks/oZMaskBrush.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/oZBlendGlassView.h"

using namespace plat::gpu;

namespace {

constexpr int kAllChannels = 15;

std::shared_ptr<oZBlendGlassView>& loupeSlot() {
  static plat::ProcessCache<std::shared_ptr<oZBlendGlassView>> loupe;
  return *loupe;
}

std::shared_ptr<KPMaskSettings> settings() {
  return KPMaskSettings::current();
}

std::shared_ptr<KPLayer> imageLayer() {
  auto layer = oZAppData::getAppData()->getCurrentLayer();
  // A layer without an image counts as no layer, so callers need only one null test before using
  // image().
  return layer && layer->image() ? layer : nullptr;
}

// The layer's on-canvas width over height.
float onCanvasAspect(const KPLayer& layer) {
  const plat::Size base = oZAppData::getAppData()->layerStack().baseSize();
  const plat::Size scale = layer.blendInfo().scale;
  // Avoids dividing by zero; the layer then counts as square. Otherwise a 1000 by 500 base at
  // scale 0.5 by 1 gives 500 / 500 = 1.
  if (base.height <= 0 || scale.height <= 0) return 1;
  return float(base.width * scale.width / (base.height * scale.height));
}

}  // namespace

oZMaskSmartBrush::oZMaskSmartBrush()
    : KPMaskStrokeBrush({"smart brush", kLoupeSize, kLongPressSeconds, &loupeSlot}),
      mBlurTool(std::make_shared<KPBlurTool>()),
      fastBlurSupported_(oZCommon::isFastBlurSupported()) {
  if (const auto image = oZUtility::imageNamed(kBrushMapName))
    mBrushMapImage = oZImage::createWithImageDirect(*image);
  if (!mBrushMapImage) plat::logError("The smart brush's footprint \"{}\" is missing", kBrushMapName);
  // drawBrushFromToPoint() compares this with the current setting to notice a change of mode and
  // rebuild the footprint.
  mLastModeUseInitialColor = settings()->smartBrushUseInitalColor();
}

oZMaskSmartBrush::~oZMaskSmartBrush() {
  // The lambda holds its own reference to the loupe and nothing of the brush, which is gone by the
  // time the main queue may run it.
  if (const auto loupe = loupeSlot()) plat::DispatchQueue::main().async([loupe] { loupe->hide(); });
}

std::shared_ptr<oZBlendGlassView> oZMaskSmartBrush::sharedLoupe() {
  return loupeSlot();
}

const char* oZMaskSmartBrush::fragmentFunctionForDevice() {
  return oZCommon::isInterfaceiPhone() && !oZCommon::isiPhone5OrBelow()
             ? "mask_smart_brush_fragment_shader"
             : "mask_smart_brush_fragment_shader_basic";
}

// ---- Set-up ----

void oZMaskSmartBrush::initialize() {
  const auto layer = imageLayer();
  if (!layer) {
    plat::logError("The smart brush has no current layer to work on");
    return;
  }
  const plat::Size size = layer->image()->size();
  const int side = oZCommon::isiPhone5OrBelow() ? 1024 : 2048;
  mSourceGLImage = KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(side, size));
  mSourceGLImage->copyImage(layer->image());
  // A smaller copy is turned into CPU pixels once here, so readSeedsAt() can index colours for
  // each touch without going back to the GPU image.
  const auto seedImage =
      KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(kSeedSide, size));
  seedImage->copyImage(layer->image());
  mSeedPixels = seedImage->getPixelRepresentation();
  createBrushMap();
  initPipeline();
}

void oZMaskSmartBrush::initPipeline() {
  // The pipeline is built once and survives later set-ups. After a failure it stays null, no dabs
  // are added, and the next initialize() tries again.
  if (mPipelineState) return;
  const auto context = KPMetalContext::defaultContext();
  if (!context || !context->device()) return;
  mSampleState = kppass::makeLinearClampSampler(*context, "MaskSmartBrush");
  fragmentFunction_ = fragmentFunctionForDevice();
  kppass::PipelineRequest request{"MaskSmartBrush", "mask_smart_brush_vertex_shader", fragmentFunction_};
  // Only alpha is written, and the blend gives old alpha times source alpha. Two dabs of 0.5 over
  // a full mask leave 0.5 and then 0.25, so overlapping dabs build up and a source alpha of 1
  // changes nothing.
  request.writeMask = ColorWriteMask::Alpha;
  request.blendingEnabled = true;
  request.sourceAlphaBlendFactor = BlendFactor::Zero;
  request.destinationAlphaBlendFactor = BlendFactor::SourceAlpha;
  std::string error;
  mPipelineState = kppass::makeRenderPipeline(*context, request, error);
  if (!mPipelineState) plat::logError("Error occurred : {}", error);
}

void oZMaskSmartBrush::createBrushMap() {
  if (!mBrushMapImage || mBrushMapImage->isEmpty()) return;
  if (!settings()->smartBrushUseInitalColor()) {
    mBrushRadiusImage = KPMetalImage::createWithImage(*mBrushMapImage);
    return;
  }
  // With the initial colour in use, the footprint keeps the brush map's alpha but has plain white
  // colour; in the other mode the brush map is uploaded as it is.
  oZImage white(mBrushMapImage->width(), mBrushMapImage->height());
  white.fillWithColor({{255, 255, 255, 255}});
  white.copyAlpha(*mBrushMapImage);
  mBrushRadiusImage = KPMetalImage::createWithImage(white);
}

void oZMaskSmartBrush::initTargets() {
  const auto appData = oZAppData::getAppData();
  const auto layer = imageLayer();
  if (!layer) {
    plat::logError("The smart brush has no current layer to make its target for");
    return;
  }
  const plat::Size scale = layer->blendInfo().scale;
  const int least = oZCommon::isiPhone5OrBelow() ? 1024 : 2048;
  // The side follows the zoom and the layer's smaller scale. Zoom 4 with scale 0.75 by 1 asks for
  // 3072, while zoom 1 at full scale asks for 1024 and is raised to the least side. The device
  // maximum limits only the zoomed value, since the least side is applied last.
  const int side = std::max(least, std::min(int(currentZoom() * 1024 * std::min(scale.width, scale.height)),
                                            oZCommon::getMaxSupportedMaskDim()));
  const plat::Size size = layer->image()->size();
  mRenderTarget = KPMetalImage::createWithSize(oZUtility::getMaxSizeForMaxDimArbitrarySize(side, size));
  // Dabs can only multiply alpha down, so the target has to start at 1 everywhere.
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 1, kAllChannels);
  appData->setMaskTarget(mRenderTarget);
  // The edge map depends on the layer's image and not on the zoom, so a remade target keeps the
  // existing map and skips detection and blur.
  if (mEdgeDensityMap) return;
  mEdgeDensityMap = KPMetalImage::createWithSizeAndUsage(
      oZUtility::getMaxSizeForMaxDimArbitrarySize(kEdgeMapSide, size), KPMetalImage::kReadWriteRenderUsage);
  mEdgeDetector = std::make_shared<oZEdgeDetector>();
  mEdgeDetector->detectEdgesOfImageOnTarget(layer->image(), mEdgeDensityMap);
  oZInPlaceBlur::blurImageWithRadius(*mBlurTool, mEdgeDensityMap, kEdgeBlurRadius, fastBlurSupported_,
                                     inFlightSemaphore);
}

// ---- Dab size and threshold ----

void oZMaskSmartBrush::createBrush(float zoom) {
  // Converts the brush size from screen units to target pixels. The conversion reads
  // mRenderTarget, so the target must be made first; without one the size comes back unscaled. The
  // result is capped at kMaxPointSize.
  mPointSize_ = float(std::min(
      getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(settings()->brushSize(), zoom, mCanvasSize()),
      double(kMaxPointSize)));
}

float oZMaskSmartBrush::computeForegroundAspect() const {
  const auto appData = oZAppData::getAppData();
  const auto layer = imageLayer();
  if (appData->viewOnlyLayer() || !layer || !mRenderTarget) return 1;
  const plat::Size target = mRenderTarget->size();
  // Compares the shape of the layer on the canvas with that of the target; 1 means target pixels
  // appear square. A target twice as wide as high, shown as a square, gives 0.5: each pixel
  // appears half as wide as it is high.
  return float(onCanvasAspect(*layer) / (target.width / target.height));
}

double oZMaskSmartBrush::getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(double size, double zoom,
                                                                             plat::Size canvas) const {
  const auto appData = oZAppData::getAppData();
  const auto layer = imageLayer();
  if (!layer || !mRenderTarget || zoom <= 0 || canvas.width <= 0 || canvas.height <= 0) return size;
  const plat::Size target = mRenderTarget->size();
  plat::Size base = appData->layerStack().baseSize();
  plat::Size scale = layer->blendInfo().scale;
  if (appData->viewOnlyLayer()) {
    // In this mode the layer stands alone, so the target takes the place of the base and the
    // layer's scale drops out.
    scale = {1, 1};
    base = target;
  }
  if (base.width <= 0 || base.height <= 0 || scale.width <= 0 || scale.height <= 0) return size;
  const double m = computeForegroundAspect();
  const auto margins = KPDataUIInterface::getDataUIInterface()->margins();
  const double usableWidth = canvas.width - margins[0] - margins[1];
  const double usableHeight = canvas.height - margins[2] - margins[3];
  // A base narrower in shape than the usable canvas is limited by height, so the size is worked
  // out along the height; otherwise along the width.
  if (usableHeight > 0 && base.width / base.height < usableWidth / usableHeight) {
    // The sprite is square in target pixels but may appear stretched, so k enlarges it until its
    // shorter side on the canvas still spans the brush. At m = 0.5 a sprite sized by height would
    // appear half as wide as it is high, so k is 2.
    const double k = m < 1 ? 1 / m : 1;
    const float v = float(base.height * size * k / zoom / canvas.height);
    return target.height * v / base.height / scale.height;
  }
  const double k = std::max(m, 1.0);
  // The size goes from screen to base pixels, then to target pixels. For size 50 at zoom 1, a
  // canvas 1000 wide, a base of 2000 by 1000, a target of 2048 by 1024 and scale 1, k is 1, v is
  // 100 and the result is 102.4. Zoom 2 halves it to 51.2.
  const float v = float(base.width * size * k / zoom / canvas.width);
  return target.width * v / base.width / scale.width;
}

float oZMaskSmartBrush::computeThresholdFor(float setting, bool oneColor) {
  // A setting of 51 gives 0.2, or 0.4 for one colour; the doubled value reaches its cap at 127.5.
  return oneColor ? std::min(2 * setting / 255, 1.0f) : setting / 255;
}

float oZMaskSmartBrush::computeThreshold() const {
  const auto values = settings();
  return computeThresholdFor(values->smartBrushThreshold(), values->smartBrushUseInitalColor());
}

int oZMaskSmartBrush::seedDistanceForPointSize(float pointSize) {
  // At distance 0 all five seeds fall on the same pixel, so a small dab is matched against a
  // single colour. Sizes of 20, 28 and 35 already take the next distance up.
  if (pointSize < 20) return 0;
  if (pointSize < 28) return 1;
  if (pointSize < 35) return 2;
  return 3;
}

plat::Point oZMaskSmartBrush::toTargetPixels(plat::Point layerPoint) const {
  const plat::Size size = mRenderTarget ? mRenderTarget->size() : plat::Size{};
  return {layerPoint.x * size.width, layerPoint.y * size.height};
}

// ---- Render tick ----

void oZMaskSmartBrush::runMetalTask() {
  switch (mCurrentTask()) {
    case oZMaskSmartBrushTaskSetup:
      viewWatch_.setUp(currentZoom(), mCanvasSize());
      initialize();
      // Needs the pipeline and source images from initialize(), and must come before the queue is
      // handled, because processTouch() scales points by the target's size.
      makeTargetAndTip(viewWatch_.zoom());
      setMCurrentTask(oZMaskSmartBrushTaskDraw);
      break;
    case oZMaskSmartBrushTaskDraw:
      remakeIfViewChanged();
      break;
    case oZMaskSmartBrushTaskParamsChanged:
      // Changed settings affect only the dab size here; the target and the strokes already in it
      // stay.
      createBrush(currentZoom());
      setMCurrentTask(oZMaskSmartBrushTaskDraw);
      break;
    default:
      plat::logError("The smart brush met an unknown task {}", mCurrentTask());
      setMCurrentTask(oZMaskSmartBrushTaskDraw);
  }
  // Runs after whichever task was met, so touches queued before set-up are handled in the same
  // tick that makes the target.
  drawQueuedTouches();
}

void oZMaskSmartBrush::readSeedsAt(plat::Point targetPoint) {
  if (!mSeedPixels || mSeedPixels->isEmpty() || !mRenderTarget) return;
  const plat::Size target = mRenderTarget->size();
  // Goes from target to seed pixels: with a target 2048 wide and a seed image 1024 wide, x = 1000
  // reads column 500.
  const double x = targetPoint.x * mSeedPixels->width() / target.width;
  const double y = targetPoint.y * mSeedPixels->height() / target.height;
  const int d = mSorroundingSeedDistance;
  // The seeds form a plus sign with its centre first. That order matters: drawBrushFromToPoint()
  // tests only the first seed, and uniformsForDab() uses it in place of a missing neighbour.
  const std::array<std::array<double, 2>, 5> at{{{x, y}, {x + d, y}, {x - d, y}, {x, y + d}, {x, y - d}}};
  for (size_t i = 0; i < at.size(); ++i) {
    const uint8_t* pixel = mSeedPixels->getPixelY(int(at[i][0]), int(at[i][1]));
    oZRGBAColor color;
    std::copy_n(pixel, 4, color.color.begin());
    mSeeds[i] = color;
  }
}

bool oZMaskSmartBrush::processTouch(const oZTouchEventQueueNode& node) {
  // Converted here, not when queued: a touch may come before the target.
  const plat::Point point = toTargetPixels(node.point);
  bool commit = false;
  switch (node.touchType) {
    case KPQueuedTouch::kBegan:
      mCurrentTouchPoint = mLastTouchPoint = point;
      // Fixed at touch-down, so the seed spacing stays the same through the stroke.
      mSorroundingSeedDistance = seedDistanceForPointSize(mPointSize_);
      readSeedsAt(point);
      mNumberOfMoves = 0;
      // A touch-down only sets the start point and seeds; dabs are added by moves.
      return false;
    case KPQueuedTouch::kMoved:
      mCurrentTouchPoint = point;
      // With the initial colour in use, the seeds from touch-down serve the whole stroke;
      // otherwise they follow the finger.
      if (!settings()->smartBrushUseInitalColor()) readSeedsAt(point);
      // The dab is centred on the first argument, the previous point, so touches at A, B and C add
      // dabs at A and B.
      drawBrushFromToPoint(mLastTouchPoint, point);
      mLastTouchPoint = point;
      ++mNumberOfMoves;
      return false;
    case KPQueuedTouch::kEnded:
    case KPQueuedTouch::kCancelled:
      commit = endStroke(node.touchType, mRenderTarget);
      break;
    default:
      plat::logError("The smart brush met a queued touch of unknown type {}", node.touchType);
      return false;
  }
  // mLock guards the extents and propertyLock_ the rectangle; taking both in one scoped_lock
  // avoids a deadlock over their order.
  std::scoped_lock guard(mLock, propertyLock_);
  if (endedExtents_.empty()) {
    plat::logError("A smart brush stroke ended with no extent recorded for it");
    return false;
  }
  if (commit) brushBoundRect_ = computeBoundingRect(endedExtents_.front());
  // Removed even when nothing is committed. Each queued end has one extent, and leaving this one
  // would give the next stroke the wrong rectangle.
  endedExtents_.pop_front();
  return commit;
}

// ---- Dabs ----

oZSmartBrushFragmentUniforms oZMaskSmartBrush::uniformsForDab(plat::Point centre, float aspect) const {
  const plat::Size size = mRenderTarget->size();
  oZSmartBrushFragmentUniforms uniforms{};
  uniforms.seedPoint[0] = float(centre.x / size.width);
  uniforms.seedPoint[1] = float(centre.y / size.height);
  uniforms.threshold = threshold_;
  // A zero threshold gets a large finite inverse in place of a division by zero.
  uniforms.inverseThreshold = threshold_ > 0 ? 1 / threshold_ : 1e6f;
  for (size_t i = 0; i < mSeeds.size(); ++i) {
    // The centre seed is dereferenced even when this seed is set, so the caller must have checked
    // that it exists.
    const oZRGBAColor seed = mSeeds[i].value_or(*mSeeds[0]);
    for (size_t c = 0; c < 3; ++c) uniforms.seedColors[i][c] = float(seed.color[c]) / 255;
  }
  uniforms.aspect = aspect;
  const float across = float(mPointSize_ / size.width);
  // The dab's width is a diameter, hence the quarter: 0.1 of the target's width is a radius of
  // 0.05, and 0.01 * 0.25 = 0.0025 is its square.
  uniforms.radiusSquared = across * across * 0.25f;
  uniforms.inverseRadiusSquared = uniforms.radiusSquared > 0 ? 1 / uniforms.radiusSquared : 0;
  uniforms.dabSize[0] = across;
  uniforms.dabSize[1] = float(mPointSize_ / size.height);
  return uniforms;
}

void oZMaskSmartBrush::drawBrushFromToPoint(plat::Point from, plat::Point) {
  if (!mPipelineState || !mRenderTarget || !mRenderTarget->texture()) return;
  if (!mSeeds[0]) {
    plat::Analytics::logEvent(kSeedEmptyEvent);
    return;
  }
  if (settings()->smartBrushUseInitalColor() != mLastModeUseInitialColor) {
    // The dabs waiting were made for the footprint being replaced.
    stampPendingDabs();
    mLastModeUseInitialColor = settings()->smartBrushUseInitalColor();
    createBrushMap();
  }
  if (!mBrushRadiusImage || !mEdgeDensityMap || !mSourceGLImage) return;
  const plat::Size size = mRenderTarget->size();
  float aspect = float(size.width / size.height);
  const auto layer = imageLayer();
  if (!oZAppData::getAppData()->viewOnlyLayer() && layer) aspect = onCanvasAspect(*layer);
  // Target pixels run downwards and clip space upwards, so y is flipped. In a 2048 by 1024 target
  // the point (512, 256) becomes (-0.5, 0.5).
  const std::array<float, 2> position{float(2 * from.x / size.width - 1),
                                      float(1 - 2 * from.y / size.height)};
  const oZSmartBrushFragmentUniforms uniforms = uniformsForDab(from, aspect);
  // The uniforms are stored by value with the dab, so seeds read for later moves do not alter dabs
  // still waiting. The centre is pushed alongside to keep both lists in step.
  pendingDabs_.push_back({position, uniforms});
  pendingCentres_.push_back(from);
}

// The dabs of all moves met since the last stamp go into the target as one
// pass of one draw each: draws blend in their order within a pass as across
// passes, so the target is what a pass per move gave, for one wait and one
// submission.
void oZMaskSmartBrush::stampPendingDabs() {
  if (pendingDabs_.empty()) return;
  std::vector<Dab> dabs;
  // Both lists are emptied before the resources are checked, so dabs that cannot be stamped are
  // logged once and not tried again on a later tick.
  dabs.swap(pendingDabs_);
  std::vector<plat::Point> centres;
  centres.swap(pendingCentres_);
  const auto context = KPMetalContext::defaultContext();
  if (!context || !mPipelineState || !mRenderTarget || !mRenderTarget->texture() || !mBrushRadiusImage ||
      !mEdgeDensityMap || !mSourceGLImage) {
    plat::logError("The smart brush lost {} dabs: its target or resources went before they were stamped",
                   dabs.size());
    return;
  }
  stampInto(mRenderTarget, mPipelineState, centres, [&](RenderCommandEncoder& encoder) {
    encoder.setVertexBytes(&mPointSize_, sizeof(float), 1);
    encoder.setFragmentTexture(mSourceGLImage->texture(), 0);
    // The basic function has no edge map to bind.
    if (fragmentFunction_ == std::string_view("mask_smart_brush_fragment_shader"))
      encoder.setFragmentTexture(mEdgeDensityMap->texture(), 1);
    encoder.setFragmentTexture(mBrushRadiusImage->texture(), 2);
    encoder.setFragmentSamplerState(mSampleState, 0);
    for (const Dab& dab : dabs) {
      encoder.setVertexBytes(dab.position.data(), sizeof(dab.position), 0);
      encoder.setFragmentBytes(&dab.uniforms, sizeof(dab.uniforms), 0);
      encoder.drawPrimitives(PrimitiveType::Point, 0, 1);
    }
  });
}

plat::Rect oZMaskSmartBrush::computeBoundingRect(const Extent& extent) const {
  const plat::Size size = mRenderTarget ? mRenderTarget->size() : plat::Size{1, 1};
  return oZMaskBrush::strokeRectangle(extent.minimum, extent.maximum, size, mPointSize_);
}

// ---- Touches ----

// Touches are queued whatever the brush is doing: a stroke that begins
// before the first tick made the target, while the dab size is remade or
// while the last stroke waits for its commit is drawn and committed after it.
void oZMaskSmartBrush::touchesBeganAndTouches(plat::Point point, long touches) {
  if (const auto loupe = loupeSlot()) loupe->reset();
  threshold_ = computeThreshold();
  long down = 0;
  {
    std::scoped_lock guard(mLock);
    mNumberOfTouches += touches;
    down = mNumberOfTouches;
    extent_ = {point, point};
    mTouchStartPoint = point;
    queueLocked(point, KPQueuedTouch::kBegan);
  }
  stopTimer();
  mLastPoint = point;
  // Only the first finger down starts the long press. The timer gets a weak reference, which does
  // not keep the brush alive.
  if (down == 1) startLongPressTimer(weak_from_this());
}

// Every move is queued: the tick draws them all in order.
void oZMaskSmartBrush::touchesMovedAndTouches(plat::Point point, long) {
  // A repeated point would add another dab on the same spot, and since dabs multiply, the mask
  // there would drop further without the finger moving.
  if (point == mLastPoint) return;
  mLastPoint = point;
  threshold_ = computeThreshold();
  bool drawing = false;
  {
    std::scoped_lock guard(mLock);
    queueLocked(point, KPQueuedTouch::kMoved);
    if (mNumberOfTouches <= 1) {
      extent_.minimum = {std::min(extent_.minimum.x, point.x), std::min(extent_.minimum.y, point.y)};
      extent_.maximum = {std::max(extent_.maximum.x, point.x), std::max(extent_.maximum.y, point.y)};
      mIsDrawing = true;
    }
    // Copied under the lock so that the loupe work below runs without holding it.
    drawing = mIsDrawing;
  }
  if (drawing) {
    if (!sLoupeHidden) updateLoupe();
  } else if (!sLoupeHidden) {
    hideLoupe();
    stopTimer();
  }
}

void oZMaskSmartBrush::touchesEndedAndTouches(plat::Point, long) {
  endTouchSequence(KPQueuedTouch::kEnded);
}

void oZMaskSmartBrush::touchesCancelledAndTouches(plat::Point, long) {
  endTouchSequence(KPQueuedTouch::kCancelled);
}

void oZMaskSmartBrush::endTouchSequence(int type) {
  stopTimer();
  {
    std::scoped_lock guard(mLock);
    {
      std::scoped_lock properties(propertyLock_);
      lastActionCommited_ = false;
    }
    // Its rectangle is worked out when the tick meets the end, against the
    // target it was drawn into; the next stroke may begin before that.
    endedExtents_.push_back(extent_);
    // The system cancels every touch at once.
    mNumberOfTouches = type == KPQueuedTouch::kCancelled ? 0 : std::max(0L, mNumberOfTouches - 1);
    // The lift's own position is ignored and the last known point is queued. The extent was pushed
    // above under the same lock, so the tick cannot meet this end before its extent is there.
    queueLocked(mLastPoint, type);
    mIsDrawing = false;
  }
  hideLoupe();
}

// ---- Long press and loupe ----

bool oZMaskSmartBrush::shouldMagnifyShow() const {
  // A magnifier type of 0 turns the loupe off, and so does a brush size above kMaxLoupeBrushSize.
  return oZSettings::getSettings().magnifierType() != 0 && settings()->brushSize() <= kMaxLoupeBrushSize;
}
