/*
 * Turns the points of a stroke into cubic segments, holds the brush state they are drawn with, and
 * records and replays strokes. Start, move and end all feed one four-point window, which hands a
 * segment to the dab code as soon as its following neighbour is known. Changes of erase mode draw
 * the waiting dabs first, then rebuild the pipeline. A replay swaps in the recorded parameters,
 * restarts the generator from the recorded seed, feeds the same points through the same path, and
 * swaps the live parameters back.
 */
#include "brushes/KPBezierPainter.h"

#include <algorithm>

#include "brushes/KPPainterStroke.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/foundation/Value.h"

using plat::gpu::BlendFactor;
using plat::gpu::ColorWriteMask::Blue;
using plat::gpu::ColorWriteMask::Green;
using plat::gpu::ColorWriteMask::Red;

namespace {
// As the previous dab position at a stroke's start, this makes the first gap larger than the dab
// spacing, so the first dab isn't dropped.
constexpr double kFarAway = 2147483647;

uint32_t secondsNow() {
  return static_cast<uint32_t>(plat::Date::now().unixSeconds());
}
}  // namespace

KPBezierPainter::KPBezierPainter(std::shared_ptr<KPMetalImage> sourceImage, int32_t brushType,
                                 std::shared_ptr<KPMetalImage> target,
                                 std::shared_ptr<oZFeatureSettingsStore> settings)
    : mContext(KPMetalContext::defaultContext()),
      mSettings(settings ? std::move(settings) : oZAppData::getAppData()->featureSettings()),
      // A canvas pick writes colour only, so the tip keeps its shape.
      mCropper(std::make_unique<KPMetalImageCropper>(Red | Green | Blue)),
      mInFlightSemaphore(std::make_shared<plat::Semaphore>(1)),
      mBrushType(brushType),
      mTarget(std::move(target)),
      mSourceImage(std::move(sourceImage)),
      mSeedSource(secondsNow) {
  // Any non-zero interval makes blendSelection answer 1, while mLastBlendType starts at 3. With
  // this default the first segment therefore builds the pipeline again.
  mParams.canvasPickInterval = 1;
  // The vector's size is kept equal to the watermark, because strokeAtPoint writes records by
  // index and doesn't append.
  mPerInstanceUniformBuffer.resize(static_cast<size_t>(mNumVerticesWatermark));
  mSampleState = kppass::makeLinearClampSampler(*mContext, "BezierPainter");
  mNoCanvas = KPMetalImage::createWithSize({1, 1});
  mNoCanvas->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, 15);
  initProgram();
}

KPBezierPainter::~KPBezierPainter() = default;

// Blend factors are fixed in the built pipeline, so this must run again after eraseMode or
// mLastBlendType changes. Erase mode takes precedence over the blend selection. Smudge shares the
// paint shaders; only clone has its own pair.
void KPBezierPainter::initProgram() {
  const bool clone = mBrushType == kBrushTypeClone;
  kppass::PipelineRequest request{"BezierPainter",
                                  clone ? "bezier_cloner_vertex_shader" : "bezier_painter_vertex_shader",
                                  clone ? "bezier_cloner_fragment_shader" : "bezier_painter_fragment_shader"};
  request.blendingEnabled = true;
  if (mParams.eraseMode) {
    // The dab adds nothing and only scales down what is there: a source alpha of 0.25 turns a
    // destination value of 0.8 into 0.6, in colour and alpha alike.
    request.sourceRGBBlendFactor = BlendFactor::Zero;
    request.destinationRGBBlendFactor = BlendFactor::OneMinusSourceAlpha;
    request.sourceAlphaBlendFactor = BlendFactor::Zero;
    request.destinationAlphaBlendFactor = BlendFactor::OneMinusSourceAlpha;
  } else if (mLastBlendType == 3) {
    // The uniform-colour brush: the colour under the quad is replaced, alpha
    // accumulates.
    request.sourceRGBBlendFactor = BlendFactor::One;
    request.destinationRGBBlendFactor = BlendFactor::Zero;
    request.sourceAlphaBlendFactor = BlendFactor::One;
    request.destinationAlphaBlendFactor = BlendFactor::One;
  } else {
    // Colour is mixed by the dab's alpha while alpha is summed: 0.3 over 0.5 gives 0.8.
    request.sourceRGBBlendFactor = BlendFactor::SourceAlpha;
    request.destinationRGBBlendFactor = BlendFactor::OneMinusSourceAlpha;
    request.sourceAlphaBlendFactor = BlendFactor::One;
    request.destinationAlphaBlendFactor = BlendFactor::One;
  }
  std::string error;
  mPipelineState = kppass::makeRenderPipeline(*mContext, request, error);
  // A failed build leaves the state null, which makes prepareSegmentPipeline try again at the next
  // segment.
  if (!mPipelineState) plat::logError("Error occurred : {}", error);
}

void KPBezierPainter::setEraseMode(bool value) {
  // Waiting dabs have to go out before the rebuild, or they would be drawn with the other mode's
  // blending.
  drawPendingDabs();
  mParams.eraseMode = value;
  initProgram();
}

void KPBezierPainter::setPaintColor(const std::optional<plat::graphics::Color>& color) {
  mParams.paintColor = color;
  // Clearing the colour leaves mLastColor alone, so setting the same colour again afterwards
  // doesn't mark a change.
  if (!color) return;
  const std::array<double, 4> components{color->red, color->green, color->blue, color->alpha};
  if (components != mLastColor) {
    mPaintColorChanged = true;
    mLastColor = components;
  }
}

void KPBezierPainter::setBrushTips(const std::vector<std::string>& tips) {
  mParams.brushTips = tips;
  const std::set<std::string> names(tips.begin(), tips.end());
  bool changed = !mCurrentBrushes || mCurrentBrushes->size() != tips.size();
  for (const auto& name : names) changed = changed || !mCurrentBrushes->count(name);
  if (changed) mBrushTipsChanged = true;
  if (mBrushTipsChanged) {
    mCurrentBrushes = names;
    // Emptying the images makes ensureTipImages load them again for the new names; otherwise it
    // would keep the old ones.
    mParams.tipImages.clear();
  }
}

void KPBezierPainter::paintStartAtPoint(plat::Point point) {
  startStrokeWithSeed(point, mSeedSource());
}

void KPBezierPainter::startStrokeWithSeed(plat::Point point, uint32_t seed) {
  // Live strokes and replays both start here, so equal seeds give equal jitter.
  mRandom.seed(seed);
  mPlotAttemptCount = 0;
  mStrokeCount = 0;
  mLastPaintPoint = {kFarAway, kFarAway};
  mPointCount = 0;
  // The count must already be zero here: addCurvePoint then skips its duplicate test, which would
  // compare against the previous stroke's last point.
  addCurvePoint(point);
  mCurrentVertexIndex = 0;
  mLastPickLocation = {};
  mStrokeStartsFresh = true;
  if (!mEnableRecording) return;
  mRecorderStroke = std::make_shared<KPPainterStroke>();
  copyParamsToStroke(*mRecorderStroke);
  mRecorderStroke->setRandomSeed(seed);
  mRecorderStroke->startAt(point);
}

void KPBezierPainter::paintMoveToPoint(plat::Point point) {
  addCurvePoint(point);
  // Repeated points are recorded too; a replay drops them again in addCurvePoint.
  if (mEnableRecording && mRecorderStroke) mRecorderStroke->moveTo(point);
}

void KPBezierPainter::paintEndAtPoint(plat::Point point) {
  addCurvePoint(point);
  // The last segment waits for no further point: it ends where the stroke does.
  if (mPointCount >= 2) {
    const auto& p = mCurvePoints;
    // For a stroke A, B, C, adding C has drawn A to B, and this draws B to C with A as the
    // neighbour before. With only A and B, the start stands in for its missing neighbour. If all
    // points coincide the count stays 1 and no segment is drawn.
    paintCurveSegment(mPointCount >= 3 ? p[1] : p[2], p[2], p[3], p[3]);
  }
  if (mEnableRecording && mRecorderStroke) {
    mRecorderStroke->moveTo(point);
    mRecorderStroke->endAt(point);
  }
}

void KPBezierPainter::addCurvePoint(plat::Point point) {
  // A point where the stroke already is adds no length.
  if (mPointCount > 0 && point == mCurvePoints[3]) return;
  // The oldest point moves to the last slot and is overwritten there, so the valid points sit at
  // the end of the array.
  std::rotate(mCurvePoints.begin(), mCurvePoints.begin() + 1, mCurvePoints.end());
  mCurvePoints[3] = point;
  mPointCount += 1;
  // A segment is drawn once the point after its end is known.
  if (mPointCount >= 3) {
    const auto& p = mCurvePoints;
    // With three points p[0] is still left over from before the stroke, so the first point serves
    // as its own neighbour.
    paintCurveSegment(mPointCount >= 4 ? p[0] : p[1], p[1], p[2], p[3]);
  }
}

void KPBezierPainter::paintCurveSegment(plat::Point before, plat::Point from, plat::Point to,
                                        plat::Point after) {
  // The cubic through both ends whose tangents point from the neighbour
  // before to the neighbour after (Catmull-Rom): the stroke passes through
  // every point it was given.
  const plat::Point c1{from.x + (to.x - before.x) / 6, from.y + (to.y - before.y) / 6};
  // With x at 0, 6, 12 and 18, c1 is 6 + 12 / 6 = 8 and c2 is 12 - 12 / 6 = 10, which splits the
  // segment into equal thirds.
  const plat::Point c2{to.x - (after.x - from.x) / 6, to.y - (after.y - from.y) / 6};
  // Both ends are passed first, then the two control points.
  runBezierFromToThroughPoint1AndPoint2(from, to, c1, c2);
  // This counts segments, not strokes. It rises after the segment is drawn, so the first one sees
  // 0 and falls on the pick interval.
  mStrokeCount += 1;
  if (mEnableRecording && mRecorderStroke) copyParamsToStroke(*mRecorderStroke);
}

void KPBezierPainter::applyStroke() {
  if (!mExpliciteApplyStroke) return;
  runCommand();
  mCurrentVertexIndex = 0;
}

// Outside explicit mode each segment is drawn at once, so nothing waits.
void KPBezierPainter::drawPendingDabs() {
  if (!mExpliciteApplyStroke || mCurrentVertexIndex == 0) return;
  runCommand();
  mCurrentVertexIndex = 0;
}

KPBezierPainter::PressureAndTail KPBezierPainter::currentPressureAndTail() const {
  // The recorded values win, so a replay doesn't follow later changes in the settings store.
  if (mReplayPressure) return *mReplayPressure;
  return {mSettings->paintBrushPressure(), mSettings->paintBrushTailLength()};
}

void KPBezierPainter::copyParamsToStroke(KPPainterStroke& stroke) {
  // Loading the images first lets the record carry them along, so a replay needn't look them up by
  // name.
  ensureTipImages();
  KPStrokeParams params = mParams;
  const PressureAndTail current = currentPressureAndTail();
  params.paintBrushPressure = current.pressure;
  params.paintBrushTailLength = current.tail;
  stroke.setParams(params);
}

void KPBezierPainter::copyParamsFromStroke(const KPPainterStroke& stroke) {
  const KPStrokeParams& params = stroke.params();
  std::vector<std::shared_ptr<const oZImage>> images = std::move(mParams.tipImages);
  const bool eraseMode = mParams.eraseMode;
  mParams = params;
  // The old images and erase flag go back in so that the steps below can tell whether the tips
  // differ, and so that the flag matches the built pipeline until setEraseMode runs.
  mParams.tipImages = std::move(images);
  mParams.eraseMode = eraseMode;
  setPaintColor(params.paintColor);
  setBrushTips(params.brushTips);
  // The vectors compare pointers, not pixels: other image objects under the same names still force
  // a rebuild.
  if (!params.tipImages.empty() && params.tipImages != mParams.tipImages) {
    mParams.tipImages = params.tipImages;
    mBrushTipsChanged = true;
  }
  mReplayPressure = PressureAndTail{params.paintBrushPressure, params.paintBrushTailLength};
  setEraseMode(params.eraseMode);
}

void KPBezierPainter::pushStrokeParams(const KPPainterStroke& stroke) {
  ensureTipImages();
  // There is one slot, not a stack: a second push before the pop replaces the saved parameters.
  mPushedStrokeParams = PushedParams{mParams, mReplayPressure};
  copyParamsFromStroke(stroke);
}

void KPBezierPainter::popStrokeParams() {
  if (!mPushedStrokeParams) {
    plat::reportInvariant("KPBezierPainter::popStrokeParams", "no parameters were pushed");
    return;
  }
  KPPainterStroke saved;
  saved.setParams(mPushedStrokeParams->params);
  copyParamsFromStroke(saved);
  // This has to follow copyParamsFromStroke, which sets the replay values itself. Putting back an
  // empty value makes the settings store count again.
  mReplayPressure = mPushedStrokeParams->replayPressure;
  mPushedStrokeParams.reset();
}

void KPBezierPainter::replayStroke(const KPPainterStroke& stroke) {
  const bool wasRecording = mEnableRecording;
  const bool wasExplicit = mExpliciteApplyStroke;
  mEnableRecording = false;
  // Explicit mode must be on before the push: the setEraseMode call inside it then draws dabs
  // still waiting from live painting, before startStrokeWithSeed resets their count.
  mExpliciteApplyStroke = true;
  pushStrokeParams(stroke);
  startStrokeWithSeed(stroke.getStartPoint(), stroke.randomSeed());
  const auto& moves = stroke.getMovePoints();
  // A finished record's last move point is its end point: fed once, as the end.
  const size_t moveCount = stroke.isEnded() && !moves.empty() ? moves.size() - 1 : moves.size();
  for (size_t i = 0; i < moveCount; ++i) paintMoveToPoint(moves[i]);
  if (stroke.isEnded()) paintEndAtPoint(stroke.getEndPoint());
  // The dabs are drawn while the stroke's own parameters are still loaded.
  applyStroke();
  popStrokeParams();
  mEnableRecording = wasRecording;
  mExpliciteApplyStroke = wasExplicit;
}

float KPBezierPainter::getScatteredPointSize() const {
  // The extra four sizes match the factor 4 in strokeAtPoint's scatter shift: a size of 10 gives
  // 50.
  return mParams.scatter == 0 ? mPointSize : mPointSize + 4 * mPointSize;
}
