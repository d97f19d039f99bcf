/*
 * Paints brush strokes over a layer and keeps them undoable. Touch dictionaries drive the
 * painters, which draw the running stroke into mRenderTarget; the display combines that with
 * mAbsorberTarget, which holds the committed result. A finished stroke is committed later on the
 * main queue: its rectangle is folded into the absorber and its recording joins the undo list. The
 * absorber therefore equals the base, mSourceImage, plus the strokes in mUndoList in order.
 * Strokes beyond the limit are baked into the base, and undo restores a kept region or replays the
 * list from the base.
 */
#include "brushes/KPPaintFilter.h"

#include <algorithm>
#include <cmath>

#include "brushes/KPBezierPainter.h"
#include "brushes/KPHeldMoves.h"
#include "brushes/KPPainterStroke.h"
#include "core/KPFormatUtil.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPChangedRegion.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/oZImageProjector.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Value.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/oZAppCoverView.h"

using plat::Point;
using plat::Rect;
using plat::Size;

namespace {

// Channel masks carry one bit per channel: 8 selects alpha alone, 0xF all four.
constexpr int kAlphaChannel = 8;
constexpr int kAllChannels = 0xF;

enum TouchType : int64_t { kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3 };

bool isRequested(const plat::Value& params, const char* key) {
  const plat::Value* value = params.find(key);
  return value && value->asBool();
}

}  // namespace

KPPaintFilter::KPPaintFilter(std::shared_ptr<KPMetalContext> context)
    : KPFilterProjector(std::move(context)) {}

KPPaintFilter::~KPPaintFilter() = default;

// A store set on this filter takes precedence over the app-wide one.
oZFeatureSettingsStore& KPPaintFilter::settings() const {
  if (settings_) return *settings_;
  return *oZAppData::getAppData()->featureSettings();
}

int32_t KPPaintFilter::painterType() const {
  return KPBezierPainter::kBrushTypePaint;
}

uint32_t KPPaintFilter::foldWriteMask() const {
  return plat::gpu::ColorWriteMask::All;
}

// May be called before the painter exists; the source is kept, and createRenderTarget passes it on
// when the painter is made.
void KPPaintFilter::setSeedSource(std::function<uint32_t()> source) {
  seedSource_ = std::move(source);
  if (mImagePainter && seedSource_) mImagePainter->setSeedSource(seedSource_);
}

uint32_t KPPaintFilter::nextStrokeSeed() const {
  return seedSource_ ? seedSource_() : static_cast<uint32_t>(plat::Date::now().unixSeconds());
}

float KPPaintFilter::canvasZoom() {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return ui ? ui->zoomInfo().zoomScale : 0;
}

// A size whose longer side already fits is returned unchanged, so small layers are painted at full
// resolution and larger ones in a reduced working target.
Size KPPaintFilter::renderSizeForLayerSize(Size size) {
  if (std::max(size.width, size.height) <= kMaxRenderSide) return size;
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxRenderSide, size);
}

// ---- Set-up

void KPPaintFilter::initializeAndMaskTarget(const std::shared_ptr<KPMetalImage>& input,
                                            const std::shared_ptr<KPMetalImage>& maskTarget) {
  // Called on every draw, but the painter's existence makes the set-up run once. Without an input
  // nothing is created and a later draw tries again.
  if (mImagePainter || !input) return;
  if (maskTarget) {
    mAbsorberTarget = maskTarget;
  } else {
    mAbsorberTarget = KPMetalImage::createWithSize(input->size());
    mAbsorberTarget->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 0, kAllChannels);
  }
  // A copy of its own, because bakeOldestStroke later paints into it and the input must not
  // change.
  mSourceImage = input->createDuplicate();
  mAbsorberTarget->copyImage(mSourceImage);
  // Comes after the absorber is made, since the default limit is worked out from its size.
  applyKeptBytesLimit();
  createRenderTarget();
  mImagePainter->updateBrush(canvasZoom());
  const auto small = KPMetalImage::createWithSize(
      oZUtility::getMaxSizeForMaxDimArbitrarySize(kColourMapSide, mSourceImage->size()));
  // The copy must have finished on the GPU before the next line reads the pixels back.
  small->copyImageWaitUntilCompleted(mSourceImage, true);
  mBlurSource = small->getPixelRepresentation();
}

void KPPaintFilter::createRenderTarget() {
  mRenderTarget = KPMetalImage::createWithSize(renderSizeForLayerSize(mAbsorberTarget->size()));
  resetRenderTarget();
  const bool clone = painterType() == KPBezierPainter::kBrushTypeClone;
  // Only the clone type receives the absorber here, as the first argument; the others get null.
  mImagePainter = std::make_shared<KPBezierPainter>(clone ? mAbsorberTarget : nullptr, painterType(),
                                                    mRenderTarget, settings_);
  if (seedSource_) mImagePainter->setSeedSource(seedSource_);
  mImagePainter->setEnableRecording(true);
  mImagePainter->setMaskTexture(mAbsorberTarget);
}

// Leaves the absorber's colour in place and clears alpha alone, so alpha in the working target
// afterwards comes from the stroke being drawn. It has to run again whenever the absorber changes.
void KPPaintFilter::resetRenderTarget() {
  mRenderTarget->copyImage(mAbsorberTarget);
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
}

// ---- Display

void KPPaintFilter::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, Size baseSize, Size viewSize,
    Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  initializeAndMaskTarget(image, nullptr);
  if (!mImagePainter) return;
  const auto params = getParamsCopy().value_or(plat::Value::dictionary());
  // Undo is tried first and one successful step is enough for a frame. A redo asked for at the
  // same time stays in the parameters, because undo removes its own key only.
  const bool undone = undoIfRequiredOnInputParams(image, params);
  const bool redone = !undone && redoIfRequiredOnInputParams(image, params);
  if (!undone && !redone && !applying()) updateBrushScale(zoom, viewSize, blendInfo);
  beforeDraw(zoom);
  KPFilterProjector::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      image, blendInfo, baseSize, viewSize, contentOffset, zoom, target, commandBuffer);
}

void KPPaintFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                  const KPFilterProjectorInput&) {
  // The slots are fixed by the fragment shader: committed picture at 0, running stroke at 1.
  encoder.setFragmentTexture(mAbsorberTarget->texture(), 0);
  encoder.setFragmentTexture(mRenderTarget->texture(), 1);
}

// With the setting off a constant 2 stands in for the zoom, so the brush scale no longer follows
// the canvas zoom.
float KPPaintFilter::brushZoomForFrameZoom(float zoom) const {
  return settings().paintBrushSizeChangeWithZoom() ? zoom : 2.0f;
}

void KPPaintFilter::updateBrushScale(float zoom, Size viewSize, const oZBlendInfo& blendInfo) {
  // A change in the middle of a stroke would change its dabs half-way and
  // break its replay.
  if (strokeActive_ || viewSize.width <= 0 || viewSize.height <= 0) return;
  const float z = brushZoomForFrameZoom(zoom);
  // The zoom is a divisor in pointSizeToScreenSizeFor, so zero must not get through. canvasZoom
  // gives zero when there is no UI.
  if (z <= 0) return;
  const float pointSizeToScreenSize = pointSizeToScreenSizeFor(z, viewSize, blendInfo);
  for (KPBezierPainter* painter : strokePainters()) {
    painter->updateBrush(z);
    painter->setPointSizeToScreenSize(pointSizeToScreenSize);
  }
}

// Working-target pixels per view point, measured by width alone: 2000 pixels over a 400 point view
// at scale 1 and zoom 2 give 2.5.
float KPPaintFilter::widthPointSizeToScreenSize(float brushZoom, Size viewSize,
                                                const oZBlendInfo& blendInfo) const {
  return static_cast<float>(mRenderTarget->size().width / (viewSize.width * blendInfo.scale.width) /
                            brushZoom);
}

float KPPaintFilter::pointSizeToScreenSizeFor(float z, Size viewSize, const oZBlendInfo& blendInfo) const {
  const Size target = mRenderTarget->size();
  // The side that limits the fit decides. A 2000 x 1000 target in a 400 x 800 view has ratio 2
  // against 0.5, so width is used: 2000 / 400 = 5, and 2.5 at zoom 2.
  const double scale = target.width / target.height > viewSize.width / viewSize.height
                           ? target.width / (viewSize.width * blendInfo.scale.width)
                           : target.height / (viewSize.height * blendInfo.scale.height);
  return static_cast<float>(scale / z);
}

// ---- Touches

// A stroke's points are drawn as their dictionary comes; undo and redo run in
// the frame's own draw.
bool KPPaintFilter::takesParamsWhole(const plat::Value& params) const {
  return !isRequested(params, undoKey()) && !isRequested(params, redoKey());
}

void KPPaintFilter::runMetalTaskNoDisplay() {
  if (!mImagePainter) return;
  // Read before the painter runs, because an end or cancel in this dictionary clears the flag and
  // the report needs to see that change.
  const bool strokeWasActive = strokeActive_;
  if (const auto params = getParamsCopy()) {
    runPainterWithParams(*params);
    reportShownChanges(*params, strokeWasActive);
  }
}

// The dabs just drawn, grown by the display's filtering of the working
// target, or a note that none were; everything once the committed strokes
// changed other than by a commit that reported itself (undo and redo run in
// the frame's own draw).
void KPPaintFilter::reportShownChanges(const plat::Value& params, bool strokeWasActive) {
  auto& changes = KPChangedRegion::currentLayer();
  const bool ended = strokeWasActive && !strokeActive_;
  // commitAction stores its own mark after reporting its rectangle, so a difference here comes
  // from another change to the lists.
  const HistoryMark mark = historyMark();
  const bool reportsEach = reportsEachShownChange();
  if ((ended && !reportsEach) || mark != reportedHistory_ || isRequested(params, undoKey()) ||
      isRequested(params, redoKey()))
    changes.addEverything();
  reportedHistory_ = mark;
  bool drew = false;
  for (KPBezierPainter* painter : strokePainters())
    if (const auto drawn = painter->takeDrawnBounds()) {
      changes.addRect(shownRectOf(*drawn));
      drew = true;
    }
  if (!drew && reportsEach) changes.noteUnchanged();
}

// The newest stroke's address is part of the mark because sizes alone can stay equal: a commit on
// a full undo list adds one stroke and bakes another.
KPPaintFilter::HistoryMark KPPaintFilter::historyMark() const {
  return {mUndoList.size(), mRedoList.size(), mUndoList.empty() ? nullptr : mUndoList.back().stroke.get()};
}

Rect KPPaintFilter::shownRectOf(Rect targetFractions) const {
  const Size target = mRenderTarget->size();
  // A negative inset grows the rectangle. The spread is in target pixels and is divided by each
  // side to match the fractions.
  return targetFractions.insetBy(-kShownSpread / target.width, -kShownSpread / target.height);
}

std::optional<KPPaintFilter::Touch> KPPaintFilter::touchFromParams(const plat::Value& params) {
  // A dictionary without a type carries no touch, for instance one that holds only an undo
  // request.
  if (!params.contains("type")) return std::nullopt;
  return Touch{KPFormatUtil::pointFromArray(params["point"]), params["count"].asInt(),
               params["type"].asInt(-1), KPHeldMoves::pointsFromParams(params)};
}

void KPPaintFilter::runPainterWithParams(const plat::Value& params) {
  const plat::Value* id = params.find("paramID");
  // The same dictionary can be read on many runs, and the number keeps its points from being drawn
  // twice. The separate flag lets the first dictionary through whatever its number is.
  if (!id || (hasParamID_ && id->asInt() == mParamID)) return;
  mParamID = id->asInt();
  hasParamID_ = true;
  const auto touch = touchFromParams(params);
  if (!touch) return;
  // Points held back since the last dictionary are drawn before its own point, which keeps the
  // path in order. Before an end they also count as moves, so a quick stroke is not lost as a tap.
  if (touch->type == kMoved || touch->type == kEnded)
    for (const Point held : touch->heldMoves) processTouchesMovedTouchCount(held, touch->count);
  switch (touch->type) {
    case kBegan:
      return processTouchesBeganTouchCount(touch->point, touch->count);
    case kMoved:
      return processTouchesMovedTouchCount(touch->point, touch->count);
    case kEnded:
      return processTouchesEndedTouchCount(touch->point, touch->count);
    case kCancelled:
      return processTouchesCancelledTouchCount(touch->point, touch->count);
    default:
      return;
  }
}

// Touch points arrive as fractions of the layer: 0.25 on a target 2000 wide is pixel 500.
Point KPPaintFilter::toTargetPixels(Point p) const {
  const Size size = mRenderTarget->size();
  return {p.x * size.width, p.y * size.height};
}

void KPPaintFilter::processTouchesBeganTouchCount(Point point, int64_t count) {
  // A missing or zero count still stands for one finger, or the next finger would be taken for the
  // first.
  const int32_t n = static_cast<int32_t>(std::max<int64_t>(count, 1));
  if (mNumberOfTouches > 0) {
    // Another finger: the stroke so far is kept, none starts until every
    // finger is up.
    mNumberOfTouches += n;
    if (strokeActive_) finishStroke();
    return;
  }
  mNumberOfTouches = n;
  startStroke(point);
}

void KPPaintFilter::startStroke(Point point) {
  prepareStroke();
  mNumberOfMoves = 0;
  // The bounds begin as the bare point, without brush width; growBounds and commitRectForBounds
  // add the room the dabs need.
  mMinX = mMaxX = static_cast<float>(point.x);
  mMinY = mMaxY = static_cast<float>(point.y);
  // Settings reach the painters before the first point, so the whole stroke is drawn with the
  // values read at its start.
  setStrokeParams();
  for (KPBezierPainter* painter : strokePainters()) painter->paintStartAtPoint(toTargetPixels(point));
  strokeActive_ = true;
}

void KPPaintFilter::setStrokeParams() {
  setStrokeParamsOn(*mImagePainter);
}

void KPPaintFilter::setStrokeParamsOn(KPBezierPainter& painter) const {
  const auto& store = settings();
  painter.setBrushIsSmudge(store.paintBrushIsSmudge());
  painter.setBrushSize(store.paintBrushSize());
  painter.setBrushTips(store.paintBrushTips());
  painter.setPaintColor(store.paintBrushColor());
  painter.setCanvasPickInterval(static_cast<int32_t>(store.paintBrushCanvasPickInterval()));
  painter.setBrushPlotInterval(store.paintBrushPlotInterval());
  painter.setDottedLineInterval(static_cast<int32_t>(store.paintBrushDottedLineInterval()));
  painter.setAngleJitter(store.paintBrushAngleJitter());
  painter.setColorShadeJitter(store.paintBrushColorShadeJitter());
  painter.setHueJitter(store.paintBrushHueJitter());
  painter.setPaintBrushSpacing(store.paintBrushSpacing());
  painter.setFollowFlowAngle(store.paintBrushFollowFlowAngle());
  painter.setScatter(store.paintBrushScatter());
  painter.setSizeJitter(store.paintBrushSizeJitter());
  painter.setRandomHorizontalFlip(store.paintBrushRandomFlipH());
  // The small copy of the layer made at set-up serves as colour source when the canvas supplies
  // the paint; null switches that off.
  painter.setColorMap(store.paintUseCanvasAsPaintColor() ? mBlurSource : nullptr);
}

void KPPaintFilter::processTouchesMovedTouchCount(Point point, int64_t) {
  // Once a second finger has ended the stroke, later moves are ignored until a new one begins.
  if (!strokeActive_ || mNumberOfTouches > 1) return;
  for (KPBezierPainter* painter : strokePainters()) painter->paintMoveToPoint(toTargetPixels(point));
  mNumberOfMoves += 1;
  growBounds(point);
}

void KPPaintFilter::processTouchesEndedTouchCount(Point point, int64_t) {
  // The end point is painted only after at least one move; a plain tap reaches finishStroke with
  // no moves and is not committed.
  if (strokeActive_ && mNumberOfTouches <= 1 && mNumberOfMoves >= 1) {
    for (KPBezierPainter* painter : strokePainters()) painter->paintEndAtPoint(toTargetPixels(point));
    mNumberOfMoves += 1;
    growBounds(point);
  }
  // Held at zero, because an end may still arrive after a cancel has already reset the count.
  mNumberOfTouches = std::max(mNumberOfTouches - 1, 0);
  if (strokeActive_) finishStroke();
}

void KPPaintFilter::processTouchesCancelledTouchCount(Point, int64_t) {
  mNumberOfTouches = 0;
  if (strokeActive_) finishStroke();
}

void KPPaintFilter::finishStroke() {
  strokeActive_ = false;
  if (mNumberOfMoves >= 1) doCommit();
  mNumberOfMoves = 0;
}

// Widens the bounds by the scattered dab size in pixels, then returns to fractions: x 0.5 on a
// width of 1000 with size 20 covers 0.48 to 0.52.
void KPPaintFilter::growBounds(Point p) {
  const Size size = mRenderTarget->size();
  const float s = mImagePainter->getScatteredPointSize();
  const auto W = static_cast<float>(size.width);
  const auto H = static_cast<float>(size.height);
  const auto x = static_cast<float>(p.x);
  const auto y = static_cast<float>(p.y);
  mMinX = std::min(mMinX, (x * W - s) / W);
  mMaxX = std::max(mMaxX, (x * W + s) / W);
  mMinY = std::min(mMinY, (y * H - s) / H);
  mMaxY = std::max(mMaxY, (y * H + s) / H);
}

// ---- Commit

void KPPaintFilter::doCommit() {
  // Each freeze needs one unfreeze. It is given by commitAction on both of its ways out, or by the
  // queued block when the filter is gone by then.
  oZAppCoverView::freezeUI();
  // The stroke and its bounds are taken now: a stroke begun before the
  // queued commit runs must not stand in for this one.
  const auto stroke = mImagePainter->getRecordedStroke();
  const Rect bounds{mMinX, mMinY, mMaxX - mMinX, mMaxY - mMinY};
  const std::weak_ptr<KPPaintFilter> weak = std::static_pointer_cast<KPPaintFilter>(shared_from_this());
  plat::DispatchQueue::main().async([weak, stroke, bounds] {
    if (const auto self = weak.lock()) {
      self->commitAction(stroke, bounds);
    } else {
      oZAppCoverView::unfreezeUI();
    }
  });
}

Rect KPPaintFilter::commitRectForBounds(Rect b, float brushSize, float pointSizeToScreenSize, Size target) {
  const auto W = static_cast<float>(target.width);
  const auto H = static_cast<float>(target.height);
  // Half the diagonal of a square dab, the reach of its corners at any angle: size 20 at scale 2
  // gives about 28.3 pixels on each side.
  const float grow = brushSize * 1.4142135f * pointSizeToScreenSize / 2;
  const float left = static_cast<float>(b.origin.x) - grow / W;
  const float top = static_cast<float>(b.origin.y) - grow / H;
  const float width = static_cast<float>(b.size.width) + 2 * grow / W;
  const float height = static_cast<float>(b.size.height) + 2 * grow / H;
  float x = std::round(left * W) - kCommitMargin;
  float y = std::round(top * H) - kCommitMargin;
  // Sizes are rounded up and take the margin twice, since the origin has already moved out by one
  // margin.
  float w = std::ceil(width * W) + 2 * kCommitMargin;
  float h = std::ceil(height * H) + 2 * kCommitMargin;
  // Grown about its centre to the minimum (an odd difference puts the
  // extra pixel on the far side).
  if (w < kMinCommitSide) {
    // If the width is 5 short, x moves 2 to the left and the remaining 3 pixels fall on the right.
    x -= std::trunc((kMinCommitSide - w) / 2);
    w = kMinCommitSide;
  }
  if (h < kMinCommitSide) {
    y -= std::trunc((kMinCommitSide - h) / 2);
    h = kMinCommitSide;
  }
  const float x0 = std::max(x, 0.0f);
  const float y0 = std::max(y, 0.0f);
  // Kept inside the target: what lies outside holds no paint.
  const float x1 = std::min(x + w, W);
  const float y1 = std::min(y + h, H);
  // At least one pixel remains each way, so the crop is never asked for an empty area.
  return {x0, y0, std::max(x1 - x0, 1.0f), std::max(y1 - y0, 1.0f)};
}

void KPPaintFilter::commitAction(const std::shared_ptr<KPPainterStroke>& stroke, Rect layerBounds) {
  if (!stroke || stroke->getMovePoints().size() < kMinMovePoints) {
    // Such a stroke completed no segment and drew nothing.
    oZAppCoverView::unfreezeUI();
    return;
  }
  const Rect rect = commitRectForBounds(layerBounds, settings().paintBrushSize(),
                                        mImagePainter->pointSizeToScreenSize(), mRenderTarget->size());
  // A new stroke ends the redo branch; the regions kept for those strokes go with it and free
  // their bytes.
  for (const auto& discarded : mRedoList) keptBefore_.drop(discarded.number);
  mRedoList.clear();
  // Numbers only rise, so a kept region cannot be mistaken for that of another stroke.
  mUndoList.push_back({stroke, rect, ++lastStrokeNumber_});
  // Must come before the fold, while the absorber still lacks this stroke; undo puts exactly these
  // pixels back.
  keepAbsorberBefore(mUndoList.back());
  fold(rect, mAbsorberTarget);
  // The bake replays into the working target, so it has to wait until the new stroke is folded and
  // must come before the reset.
  if (mUndoList.size() > static_cast<size_t>(kMaxUndoStrokes)) bakeOldestStroke();
  resetRenderTarget();
  // The fold and the reset change what is shown only inside the rectangle;
  // the bake changes the base alone.
  const Size size = mRenderTarget->size();
  KPChangedRegion::currentLayer().addRect(
      shownRectOf({rect.origin.x / size.width, rect.origin.y / size.height, rect.size.width / size.width,
                   rect.size.height / size.height}));
  reportedHistory_ = historyMark();
  oZAppCoverView::unfreezeUI();
}

// Cuts the rectangle out of the working target and projects it onto the same place in the other
// image. The place is given in fractions because that image may be larger than the working target.
void KPPaintFilter::fold(Rect rect, const std::shared_ptr<KPMetalImage>& into) {
  if (!mCropper) mCropper = std::make_unique<KPMetalImageCropper>();
  if (!mProjector) mProjector = std::make_unique<oZImageProjector>(foldWriteMask());
  const Size size = mRenderTarget->size();
  const auto piece = mCropper->cropImageWithCropRect(mRenderTarget, rect);
  mProjector->projectImageOnTargetInsideRect(piece, into,
                                             {rect.origin.x / size.width, rect.origin.y / size.height,
                                              rect.size.width / size.width, rect.size.height / size.height});
}

// Does nothing here; bakeOldestStroke calls it with true before its replay and with false after
// the fold.
void KPPaintFilter::setBakeSource(bool) {}

void KPPaintFilter::bakeOldestStroke() {
  // A copy, not a reference, because the erase below moves the other strokes down into its place.
  const CommittedStroke oldest = mUndoList.front();
  mUndoList.erase(mUndoList.begin());
  keptBefore_.drop(oldest.number);
  setBakeSource(true);
  // The replay starts from the base rather than the absorber, which already contains this stroke
  // and the later ones.
  mRenderTarget->copyImage(mSourceImage);
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
  mImagePainter->replayStroke(*oldest.stroke);
  fold(oldest.rect, mSourceImage);
  setBakeSource(false);
}

// Passing no value brings back the default limit.
void KPPaintFilter::setKeptBytesLimit(std::optional<size_t> bytes) {
  keptBytesLimit_ = bytes;
  applyKeptBytesLimit();
}

void KPPaintFilter::applyKeptBytesLimit() {
  if (keptBytesLimit_) {
    keptBefore_.setByteLimit(*keptBytesLimit_);
  } else if (mAbsorberTarget) {
    // By default the kept regions together may take as many bytes as one whole absorber image.
    // Before the absorber exists nothing is set, and set-up calls this again.
    keptBefore_.setByteLimit(KPKeptRegions::bytesOfImage(mAbsorberTarget->size()));
  }
}

// Goes from working-target pixels through fractions to absorber pixels: x 100 on a width of 1000
// is 0.1, which is 200 on an absorber 2000 wide.
plat::gpu::Region KPPaintFilter::absorberRegionOf(const CommittedStroke& committed) const {
  const Size size = mRenderTarget->size();
  const Rect& rect = committed.rect;
  return KPKeptRegions::regionCovering({rect.origin.x / size.width, rect.origin.y / size.height,
                                        rect.size.width / size.width, rect.size.height / size.height},
                                       mAbsorberTarget->size());
}

void KPPaintFilter::keepAbsorberBefore(const CommittedStroke& committed) {
  keptBefore_.keep(committed.number, mAbsorberTarget, absorberRegionOf(committed));
}

// The reset first copies the absorber's present colour, so when several strokes are replayed in
// order each one starts from the result of those before it.
void KPPaintFilter::replayInto(const CommittedStroke& committed, const std::shared_ptr<KPMetalImage>& into) {
  resetRenderTarget();
  mImagePainter->replayStroke(*committed.stroke);
  fold(committed.rect, into);
}

// ---- Undo and redo

bool KPPaintFilter::takeRequest(const plat::Value& params, const char* key) {
  if (!params[key].asBool()) return false;
  // The key is erased from a fresh copy of the parameters, which leaves the other entries alone.
  // Were it left in, the next frame would carry out the same request again.
  auto current = getParamsCopy().value_or(plat::Value::dictionary());
  if (auto* dictionary = current.getDictionary()) dictionary->erase(key);
  updateParams(current);
  return true;
}

bool KPPaintFilter::moveStrokeOnRequest(const plat::Value& params, const char* key,
                                        std::vector<CommittedStroke>& from,
                                        std::vector<CommittedStroke>& to) {
  if (!takeRequest(params, key)) return false;
  // The request is used up even with nothing to move, and the cover is lifted here because the
  // caller then does no work.
  if (from.empty()) {
    oZAppCoverView::uncover();
    return false;
  }
  // The stroke changes lists before any pixels change, so callers find it at the back of the list
  // it was moved to.
  to.push_back(from.back());
  from.pop_back();
  return true;
}

bool KPPaintFilter::undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                const plat::Value& params) {
  if (!moveStrokeOnRequest(params, undoKey(), mUndoList, mRedoList)) return false;
  // The undone stroke now sits at the back of mRedoList. Its region is the cheap way back; the
  // fallback replays every stroke still in mUndoList.
  if (!keptBefore_.restore(mRedoList.back().number, mAbsorberTarget)) {
    // The region is gone: the absorber is rebuilt from the base.
    mAbsorberTarget->copyImage(mSourceImage);
    for (const auto& committed : mUndoList) replayInto(committed, mAbsorberTarget);
  }
  // The working target still shows the old absorber colour or the last replay, so it is refreshed
  // after the absorber has settled.
  resetRenderTarget();
  oZAppCoverView::uncover();
  return true;
}

bool KPPaintFilter::redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                const plat::Value& params) {
  if (!moveStrokeOnRequest(params, redoKey(), mRedoList, mUndoList)) return false;
  // The region may have been given up to the byte limit. It is taken again before the replay,
  // while the absorber is still without this stroke, so the next undo can use it.
  if (!keptBefore_.has(mUndoList.back().number)) keepAbsorberBefore(mUndoList.back());
  replayInto(mUndoList.back(), mAbsorberTarget);
  resetRenderTarget();
  oZAppCoverView::uncover();
  return true;
}
