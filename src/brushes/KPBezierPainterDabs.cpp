// The dab painter's segments, dabs, tips and GPU submission.

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brushes/KPBezierPainter.h"
#include "brushes/KPBrushTipLib.h"
#include "brushes/KPDabMath.h"
#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

namespace {
// The corners are in triangle strip order, top row first. kTipCoordinates must keep the same
// order: it pairs the top left corner (-1, 1) with texture origin (0, 0), which turns y downwards.
constexpr std::array<float, 8> kQuadCorners{-1, 1, 1, 1, -1, -1, 1, -1};
constexpr std::array<float, 8> kTipCoordinates{0, 0, 1, 0, 0, 1, 1, 1};

float distance(plat::Point a, plat::Point b) {
  // Even from the far-away start point the squares stay near 4.6e18, well within float range, so
  // the gap is finite.
  const float dx = static_cast<float>(a.x - b.x);
  const float dy = static_cast<float>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// The longer side becomes `side` and the proportions are kept: a 200 x 100 tip at side 50 becomes
// 50 x 25. Very thin tips keep at least one pixel.
std::shared_ptr<oZImage> scaledTip(const oZImage& image, float side) {
  const double scale = static_cast<double>(side) / std::max(image.width(), image.height());
  const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
  auto scaled = std::make_shared<oZImage>(width, height);
  const cv::Mat from(image.height(), image.width(), CV_8UC4, const_cast<uint8_t*>(image.pixelArray()));
  // This header wraps the new image's own memory. Size and type already match what resize
  // produces, so it writes in place and doesn't allocate a buffer of its own.
  cv::Mat to(height, width, CV_8UC4, scaled->pixelArray());
  // Area averaging takes in all source pixels when shrinking; enlarging interpolates between
  // neighbours.
  cv::resize(from, to, to.size(), 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  scaled->forceAlphaDirty();
  scaled->forceDirty();
  return scaled;
}
}  // namespace

// Canvas picking wins over per-dab colour. Only 3, one uniform colour, gets blend factors of its
// own in initProgram, yet a change between 1 and 2 also rebuilds the pipeline.
int KPBezierPainter::blendSelection() const {
  if (mParams.canvasPickInterval != 0) return 1;
  return usesDabColor() ? 2 : 3;
}

bool KPBezierPainter::usesDabColor() const {
  // Jitter of 0.05 or less counts as off. Dab records, blending and shader uniform all rely on
  // this one answer, so that they agree on where the colour comes from.
  return mParams.colorMap || mParams.colorShadeJitter > 0.05f || mParams.hueJitter > 0.05f;
}

void KPBezierPainter::runBezierFromToThroughPoint1AndPoint2(plat::Point p0, plat::Point p3, plat::Point p1,
                                                            plat::Point p2) {
  prepareSegmentPipeline();
  // The size is settled before the tips are prepared, because their textures are scaled to it.
  // Dabs are never smaller than 6 before size jitter.
  mPointSize = std::max(kpdab::roundFloat(mParams.brushSize * mParams.pointSizeToScreenSize), 6.0f);
  prepareSegmentTips(p0);
  if (!mExpliciteApplyStroke) mCurrentVertexIndex = 0;
  // The path through the control points is never shorter than the curve, so this errs towards more
  // samples.
  const float length = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
  composeAndPaintAtPoint(p0);
  // A size of 60 with a spacing of 0.05 gives 60 * 5 / 60 = 5 pixels between dabs. The floor keeps
  // the division below away from zero.
  mMinCurveDistance = std::max(mPointSize * (mParams.paintBrushSpacing * 80 + 1) / 60, 0.2f);
  // A length of 200 at spacing 5 gives 60 samples. Sampling is denser than the dabs because
  // composeAndPaintAtPoint places at most one dab per call and drops candidates that are too near.
  const float samples = static_cast<float>(std::max(1.5 * length / mMinCurveDistance, 10.0));
  const float step = 1.0f / samples;
  const std::array<plat::Point, 4> points{p0, p1, p2, p3};
  for (float t = 0; t <= 1; t += step) composeAndPaintAtPoint(kpdab::CubicBezier(points, t));
  // The rounded steps of t may stop just short of 1, so the end point is offered separately.
  composeAndPaintAtPoint(p3);
  if (mExpliciteApplyStroke) return;
  runCommand();
  // Drawn dabs are no longer pending: a later switch to explicit mode (a
  // replay) must not draw them again.
  mCurrentVertexIndex = 0;
}

void KPBezierPainter::prepareSegmentPipeline() {
  const int selection = blendSelection();
  // A null pipeline fails this test even when the selection is unchanged, which retries a failed
  // build.
  if (mPipelineState && selection == mLastBlendType) return;
  drawPendingDabs();
  mLastBlendType = selection;
  initProgram();
}

void KPBezierPainter::prepareSegmentTips(plat::Point p0) {
  // Only the tip texture is capped; dabs above the cap still use the full mPointSize and stretch
  // the tip.
  const float side = std::min(mPointSize, kMaxTipSize);
  const plat::Size tipSize{side, side};
  const bool rebuild =
      mBrushTipsChanged || mBrushImages.empty() || mBrushPatternTextures.empty() || mLastBrushSize != tipSize;
  const int32_t pickInterval = mParams.canvasPickInterval;
  // With an interval of 3, segments 0, 3 and 6 of a stroke pick.
  const bool pick = pickInterval != 0 && mStrokeCount % pickInterval == 0;
  // A stroke's first segment starts from the tips themselves, never from
  // what an earlier stroke picked, so that a replay finds them as the live
  // stroke did.
  const bool fresh = rebuild || mStrokeStartsFresh;
  mStrokeStartsFresh = false;
  // The tips need the paint colour again after being reset to their patterns, not only after a
  // colour change.
  const bool recolor = (fresh || mPaintColorChanged) && mParams.paintColor && !mParams.brushIsSmudge;
  // Dabs waiting in explicit mode are drawn with the tips they were made for.
  if (fresh || pick || recolor) drawPendingDabs();
  if (rebuild) {
    createBrushPatternsWithSize(tipSize);
    mBrushTipsChanged = false;
    mLastBrushSize = tipSize;
  }
  // The order matters: the reset comes first because it would wipe out a pick or a recolouring,
  // and the paint colour comes last, so it replaces a pick made for the same segment.
  if (fresh) createBrushes();
  if (pick) pickCanvasAt(p0);
  if (recolor) recolorTips();
}

void KPBezierPainter::pickCanvasAt(plat::Point p0) {
  const float half = mPointSize / 2;
  // The square is centred on the segment's start: x 100 with a size of 30 begins at 85.
  const plat::Rect rect{{kpdab::roundFloat(static_cast<float>(p0.x) - half),
                         kpdab::roundFloat(static_cast<float>(p0.y) - half)},
                        {mPointSize, mPointSize}};
  for (size_t i = 0; i < mBrushImages.size(); ++i) {
    mCropper->cropImageWithCropRectOnTarget(mTarget, rect, mBrushImages[i]);
    mBrushTextures[i] = mBrushImages[i]->texture();
  }
}

void KPBezierPainter::recolorTips() {
  // Cleared here only, so a change made while no colour is set or the brush is a smudge stays
  // marked until a recolouring runs.
  mPaintColorChanged = false;
  const auto& color = *mParams.paintColor;
  for (size_t i = 0; i < mBrushImages.size(); ++i) {
    mBrushImages[i]->fillWithColorRedGreenBlueAlphaChannels(static_cast<float>(color.red),
                                                            static_cast<float>(color.green),
                                                            static_cast<float>(color.blue), 1.0f, 7);
    mBrushTextures[i] = mBrushImages[i]->texture();
  }
}

void KPBezierPainter::composeAndPaintAtPoint(plat::Point point) {
  const float gap = distance(mLastPaintPoint, point);
  // A dropped candidate leaves mLastPaintPoint alone, so the distance keeps building up over the
  // following samples, across segment borders too.
  if (gap < mMinCurveDistance) return;
  const int64_t attempt = mPlotAttemptCount;
  mPlotAttemptCount = attempt + 1;
  // Later candidates are pulled back to exactly one spacing: from x 0 with spacing 5, a sample at
  // 8 gives 5 / 8 = 0.625 and a dab at 5. The first is left where it is, since pulling it towards
  // the far-away start value would throw it off the target.
  if (gap > mMinCurveDistance && attempt >= 1) {
    const float along = mMinCurveDistance / gap;
    const float rest = 1.0f - along;
    point = {mLastPaintPoint.x * rest + point.x * along, mLastPaintPoint.y * rest + point.y * along};
  }
  mLastPaintPoint = point;
  PressureAndTail values = currentPressureAndTail();
  // A pressure of 0.4 with a factor of 0.8 becomes 0.5. A factor of zero or less skips the
  // division.
  if (mParams.opacityFactor > 0) values.pressure /= mParams.opacityFactor;
  strokeAtPoint(point, mPointSize, values.pressure, values.tail);
}

void KPBezierPainter::strokeAtPoint(plat::Point point, float size, float pressure, float tail) {
  const int32_t dotted = mParams.dottedLineInterval;
  // The count already includes this dab, and intervals below 3 act as 3: attempts 1 and 2 are
  // drawn, 3 to 5 skipped, 6 to 8 drawn.
  if (dotted != 0 && (mPlotAttemptCount / std::max(dotted, 3)) % 2 == 1) return;
  // The first dab has no earlier point to take a direction from, so it only sets the reference and
  // isn't drawn.
  if (mPlotAttemptCount == 1 && mParams.followFlowAngle) {
    mPastPoint = point;
    return;
  }
  float angle = 0;
  if (mParams.followFlowAngle) {
    const float dx = static_cast<float>(mPastPoint.x - point.x);
    const float towardsFar = std::atan2(dx, static_cast<float>(2147483647.0 - point.y));
    const float towardsPast = std::atan2(dx, static_cast<float>(mPastPoint.y - point.y));
    // The far term is almost zero, so the angle follows the direction from mPastPoint. Moving
    // right, towardsPast is -pi/2 and the angle comes out as 0; moving down it is pi, which gives
    // -3 pi/2, a quarter turn.
    angle = static_cast<float>(static_cast<double>(towardsFar - towardsPast) - std::numbers::pi / 2);
  }
  const float refresh = kpdab::roundFloat(20.0f / mParams.zoomScale);
  // A zoom of 0 makes the quotient infinite, and converting that to an integer is undefined. A
  // large zoom can round it to 0, which the inner test keeps out of the modulo.
  if (std::isfinite(refresh) && std::fabs(refresh) < 1e9f) {
    const auto every = static_cast<int64_t>(refresh);
    // At zoom 1 the reference moves every 20 attempts, at zoom 4 every 5. It moves after the angle
    // is taken, or this dab would measure its direction from itself.
    if (every != 0 && mPlotAttemptCount % every == 0) mPastPoint = point;
  }
  float x = kpdab::roundFloat(static_cast<float>(point.x));
  float y = kpdab::roundFloat(static_cast<float>(point.y));

  // Each dab that gets this far takes eight numbers from the generator: one for angle, two for
  // scatter, one for size, one for tip and three for colour, whether or not the option is on.
  // Switching one kind of jitter therefore doesn't shift the numbers the others get. Keep the
  // count and order when changing anything below.
  const int32_t turn = mRandom.next();
  // Jitter replaces the flow angle and isn't added to it: a draw of 3 with jitter 0.5 gives 7 *
  // 0.5 * pi / 10 = 0.35 pi.
  if (mParams.angleJitter > 0)
    angle = static_cast<float>(static_cast<double>(static_cast<float>(10 - turn % 20) * mParams.angleJitter) *
                               std::numbers::pi / 10);
  if (mParams.scatter > 0) {
    // A draw of 15 gives -0.5, so size 20 with scatter 0.5 moves the dab by 4 * 20 * -0.5 * 0.5 =
    // -20 pixels.
    x += 4 * size * (static_cast<float>(10 - mRandom.next() % 20) / 10) * mParams.scatter;
    y += 4 * size * (static_cast<float>(10 - mRandom.next() % 20) / 10) * mParams.scatter;
  } else {
    mRandom.next();
    mRandom.next();
  }
  // The stroke fades with the number of attempts: at tail 0.5, attempt 100 divides the pressure by
  // 0.5 * 100 / 50 + 1 = 2. From 0.9 upwards there is no fading.
  if (tail < 0.9f)
    pressure =
        static_cast<float>(pressure / ((1.0 - tail) * static_cast<double>(mPlotAttemptCount) / 50 + 1));
  const int32_t grow = mRandom.next();
  // A draw of 100 with jitter 0.4 gives 0.4 * 50 / 100, a dab 20 percent larger. The scatter above
  // has already used the size without jitter.
  if (mParams.sizeJitter > 0)
    size = mParams.sizeJitter * size * static_cast<float>(grow % 101 - 50) / 100 + size;

  const int32_t pickInterval = mParams.canvasPickInterval;
  // In a picking segment every dab becomes the pick location, so its offset is 0. Later segments
  // measure from the last of these: a pick at x 100 and a dab at 150 on a target 1000 wide give
  // -0.05.
  if (pickInterval != 0 && mStrokeCount % pickInterval == 0) mLastPickLocation = {x, y};
  if (mCurrentVertexIndex >= mNumVerticesWatermark) {
    mNumVerticesWatermark *= 2;
    mPerInstanceUniformBuffer.resize(static_cast<size_t>(mNumVerticesWatermark));
  }
  const plat::Size target = mTarget ? mTarget->size() : plat::Size{1, 1};
  // The reference is taken after the resize, which may move the records in memory.
  BezierDabInstance& dab = mPerInstanceUniformBuffer[static_cast<size_t>(mCurrentVertexIndex)];
  // Slots are reused from draw to draw, so old values, such as the colour that writeDabColor may
  // leave unset, are cleared first.
  dab = {};
  dab.pickOffsetX = static_cast<float>((mLastPickLocation.x - x) / target.width);
  dab.pickOffsetY = static_cast<float>((mLastPickLocation.y - y) / target.height);
  const auto transform = kpdab::dabTransform(target.width, target.height, {x, y}, size, angle);
  std::copy(transform.begin(), transform.end(), dab.transform);
  dab.opacity = pressure;
  const int32_t tip = mRandom.next();
  const auto patterns = static_cast<int32_t>(mBrushPatternTextures.size());
  dab.tipIndex = patterns > 0 ? tip % patterns : 0;
  writeDabColor(dab, x, y, target);
  mCurrentVertexIndex += 1;
}

// The colour map wins over jitter, and jitter over the uniform colour. Each path takes exactly
// three numbers, which strokeAtPoint's fixed count per dab depends on.
void KPBezierPainter::writeDabColor(BezierDabInstance& dab, float x, float y, plat::Size target) {
  if (const auto& map = mParams.colorMap) {
    for (int i = 0; i < 3; ++i) mRandom.next();
    // On a target 1000 wide, x 255 falls in column 25 of a map 100 wide. Scatter can push a dab
    // outside the target, so the index is clamped to the map's edge.
    const int column = std::clamp(static_cast<int>(x * map->width() / target.width), 0, map->width() - 1);
    const int row = std::clamp(static_cast<int>(y * map->height() / target.height), 0, map->height() - 1);
    const uint8_t* pixel = map->getPixelY(column, row);
    const float color[4] = {pixel ? pixel[0] / 255.0f : 0, pixel ? pixel[1] / 255.0f : 0,
                            pixel ? pixel[2] / 255.0f : 0, 0.8f};
    std::copy(std::begin(color), std::end(color), dab.color);
    return;
  }
  if (!usesDabColor()) {
    for (int i = 0; i < 3; ++i) mRandom.next();
    // Red, green and blue stay 0 here, and encodeDabs tells the shader through useDabColor not to
    // take the dab's colour.
    dab.color[3] = 1;
    return;
  }
  kpdab::Hsb hsb = kpdab::colorToHsb(mParams.paintColor.value_or(plat::graphics::Color::black()));
  // A grey has no meaningful hue, so only its brightness varies and it stays grey.
  if (hsb.saturation > 0) {
    hsb.hue = kpdab::randomizeHue(hsb.hue, mParams.hueJitter, mRandom.next());
    hsb.saturation = kpdab::randomizeSB(hsb.saturation, mParams.colorShadeJitter, mRandom.next());
  } else {
    mRandom.next();
    mRandom.next();
  }
  hsb.brightness = kpdab::randomizeSB(hsb.brightness, mParams.colorShadeJitter, mRandom.next());
  const plat::graphics::Color color = kpdab::hsbToColor(hsb);
  dab.color[0] = static_cast<float>(color.red);
  dab.color[1] = static_cast<float>(color.green);
  dab.color[2] = static_cast<float>(color.blue);
  dab.color[3] = static_cast<float>(color.alpha);
}

// The record count is left for the caller to reset, since the bounds and the observer below still
// read the drawn dabs through pendingDabs.
void KPBezierPainter::runCommand() {
  if (mCurrentVertexIndex == 0 || !mTarget || !mTarget->texture()) return;
  if (!kppass::pipelineBuilt(mPipelineState != nullptr, "KPBezierPainter")) return;
  // On a buffer set from outside the draw is only encoded; committing it is left to whoever set
  // it.
  if (mCommandBuffer) {
    encodeDabs(mCommandBuffer);
  } else {
    kppass::runOnOwnCommandBuffer(
        *mContext, {"DrawPoint", mInFlightSemaphore, nullptr, nullptr, false},
        [this](const std::shared_ptr<CommandBuffer>& buffer) { encodeDabs(buffer); });
  }
  for (const BezierDabInstance& dab : pendingDabs()) {
    std::array<float, 16> transform;
    std::copy(std::begin(dab.transform), std::end(dab.transform), transform.begin());
    const plat::Rect bounds = kpdab::dabBounds(transform);
    // The bounds grow over several draws until takeDrawnBounds empties them.
    drawnBounds_ = drawnBounds_ ? drawnBounds_->united(bounds) : bounds;
  }
  if (mDrawnDabsObserver) mDrawnDabsObserver(pendingDabs());
}

std::shared_ptr<Texture> KPBezierPainter::canvasTexture(const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (mBrushType == kBrushTypeClone && mSourceImage && mSourceImage->texture())
    return mSourceImage->texture();
  // A clone without a usable source image also ends up with the placeholder texture.
  if (mBrushType != kBrushTypeSmudge) return mNoCanvas->texture();
  // Within one draw GL defines no reads of the pixels that draw writes: the
  // smudge reads a copy of the target taken before it.
  if (!mTargetSnapshot || mTargetSnapshot->size() != mTarget->size())
    mTargetSnapshot = KPMetalImage::createWithSize(mTarget->size());
  mTargetSnapshot->copyImageCommandBuffer(mTarget, commandBuffer);
  return mTargetSnapshot->texture();
}

void KPBezierPainter::encodeDabs(const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // Fetched before the render pass opens, so that the smudge's snapshot copy comes ahead of the
  // dabs in the command buffer.
  const auto canvas = canvasTexture(commandBuffer);
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = mTarget->texture();
  // Loading keeps the earlier painting, which the dabs blend onto.
  pass.colorAttachment.loadAction = LoadAction::Load;
  pass.colorAttachment.clearColor = {0, 0, 0, 0};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("DrawCE");
  encoder->setRenderPipelineState(mPipelineState);
  encoder->setVertexBytes(kQuadCorners.data(), sizeof(kQuadCorners), 0);
  encoder->setVertexBytes(kTipCoordinates.data(), sizeof(kTipCoordinates), 1);
  // Only the records in use are passed, not the whole vector up to its watermark.
  encoder->setVertexBytes(mPerInstanceUniformBuffer.data(),
                          sizeof(BezierDabInstance) * static_cast<size_t>(mCurrentVertexIndex), 2);
  if (mBrushType == kBrushTypeClone)
    encoder->setVertexBytes(kTipCoordinates.data(), sizeof(kTipCoordinates), 3);
  for (uint32_t i = 0; i < kBrushTextureCount; ++i)
    encoder->setFragmentTexture(mBrushTextures[i] ? mBrushTextures[i] : mNoCanvas->texture(), i);
  encoder->setFragmentTexture(canvas, kBrushTextureCount);
  BezierPainterUniforms uniforms;
  uniforms.cloneDelta[0] = static_cast<float>(mParams.cloneDelta.x);
  uniforms.cloneDelta[1] = static_cast<float>(mParams.cloneDelta.y);
  uniforms.clonePoint[0] = static_cast<float>(mParams.clonePoint.x);
  uniforms.clonePoint[1] = static_cast<float>(mParams.clonePoint.y);
  // This must match the choice made in writeDabColor, so the settings behind usesDabColor should
  // not change between writing the dabs and drawing them.
  uniforms.useDabColor = usesDabColor() ? 1.0f : 0.0f;
  uniforms.flipH = mParams.cloneFlipH ? -1.0f : 1.0f;
  uniforms.flipV = mParams.cloneFlipV ? -1.0f : 1.0f;
  encoder->setFragmentBytes(&uniforms, sizeof(uniforms), 0);
  encoder->setFragmentSamplerState(mSampleState, 0);
  // Four vertices make one quad, and each dab record is one instance of it.
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4, static_cast<uint32_t>(mCurrentVertexIndex));
  encoder->endEncoding();
}

void KPBezierPainter::ensureTipImages() {
  // Images already loaded are kept, whether they came from the library or from a recorded stroke;
  // setBrushTips empties the list when the names change.
  if (!mParams.tipImages.empty()) return;
  const auto library = KPBrushTipLib::getBrushTipLib();
  for (const auto& name : mParams.brushTips) {
    if (auto image = library->brushTipImageByName(name)) {
      mParams.tipImages.push_back(std::move(image));
    } else {
      plat::logWarning("KPBezierPainter: brush tip \"{}\" has no image and is left out", name);
    }
  }
  // The fallback is used only if none of the names gave an image; a partly found list is used as
  // it is.
  if (!mParams.tipImages.empty()) return;
  if (auto image = library->brushTipImageByName(kFallbackTipName)) {
    mParams.tipImages.push_back(std::move(image));
  } else {
    plat::reportInvariant("KPBezierPainter::ensureTipImages", "the built-in tip {} has no image",
                          kFallbackTipName);
  }
}

void KPBezierPainter::createBrushPatternsWithSize(plat::Size size) {
  ensureTipImages();
  mBrushPatternTextures.clear();
  // Images beyond the fifth are ignored, as the shader has five tip slots. Tip indices are taken
  // modulo the resulting number of patterns.
  const size_t count = std::min(mParams.tipImages.size(), static_cast<size_t>(kBrushTextureCount));
  for (size_t i = 0; i < count; ++i) {
    const auto scaled = scaledTip(*mParams.tipImages[i], static_cast<float>(size.width));
    mBrushPatternTextures.push_back(KPMetalImage::createWithImage(*scaled));
  }
}

void KPBezierPainter::createBrushes() {
  // Working copies of the right sizes are reused; the patterns are copied
  // in again either way.
  std::vector<std::shared_ptr<KPMetalImage>> images;
  for (size_t i = 0; i < mBrushPatternTextures.size(); ++i) {
    const auto& pattern = mBrushPatternTextures[i];
    const bool reusable = i < mBrushImages.size() && mBrushImages[i]->size() == pattern->size();
    images.push_back(reusable ? mBrushImages[i] : KPMetalImage::createWithSize(pattern->size()));
    images.back()->copyImage(pattern);
  }
  mBrushImages = std::move(images);
  // Going from five tips to two would otherwise leave three old textures bound; encodeDabs fills
  // empty slots with the placeholder.
  mBrushTextures = {};
  for (size_t i = 0; i < mBrushImages.size(); ++i) mBrushTextures[i] = mBrushImages[i]->texture();
}
