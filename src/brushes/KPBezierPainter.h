#pragma once

// Draws painting strokes into a GPU image as dabs of brush tips.
//
// A pass hands it the points of one stroke in target pixels (origin top left,
// y downwards): paintStartAtPoint, any number of paintMoveToPoint,
// paintEndAtPoint. The stroke runs through every point given, one cubic
// segment between each two distinct points (tangents from the points on either
// side), each drawn once the point after it is known and the last at the end
// point; dabs are placed along each segment at a spacing
// that follows the dab size, each with a tip, opacity, colour, size and angle
// (optionally jittered by the painter's own generator, seeded at every stroke
// start), and the dabs of a segment are drawn with one instanced draw. With
// expliciteApplyStroke the dabs accumulate until applyStroke.
//
// Brush type, fixed at creation: 0 paint, 1 smudge (fragment texture 5 is a
// snapshot of the target taken before each draw), 2 clone (texture 5 is the
// source image).
//
// With recording on, every stroke is kept as a KPPainterStroke holding all
// that replayStroke needs to put the same dabs on the same pixels of the same
// starting image: the seed, the parameters, the store's pressure and tail
// length, the zoom and the tip images.
//
// Threads: one thread drives a painter (the render thread). At most one
// command buffer of its own is in flight; its dab records are copied into the
// command buffer, so the next segment's records never race the GPU.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "brushes/BezierDabInstance.h"
#include "brushes/KPPainterRandom.h"
#include "brushes/KPStrokeParams.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class KPMetalContext;
class KPMetalImage;
class KPMetalImageCropper;
class KPPainterStroke;
class oZFeatureSettingsStore;
class oZImage;
namespace plat {
class Semaphore;
}

class KPBezierPainter {
 public:
  enum BrushType : int32_t { kBrushTypePaint = 0, kBrushTypeSmudge = 1, kBrushTypeClone = 2 };
  static constexpr int kBrushTextureCount = 5;
  static constexpr float kMaxTipSize = 1600;
  static constexpr int32_t kInitialRecordCapacity = 2048;
  // The tip used when none of the brush's tip names has an image.
  static constexpr const char* kFallbackTipName = "brushPattern1";

  // Pressure and tail length come from `settings`, or from the editor
  // state's parameter store when none is given.
  KPBezierPainter(std::shared_ptr<KPMetalImage> sourceImage, int32_t brushType,
                  std::shared_ptr<KPMetalImage> target,
                  std::shared_ptr<oZFeatureSettingsStore> settings = nullptr);
  ~KPBezierPainter();
  KPBezierPainter(const KPBezierPainter&) = delete;
  KPBezierPainter& operator=(const KPBezierPainter&) = delete;

#define KP_BEZIER_PAINTER_ACCESSORS(Type, name, Name) KP_STROKE_PARAM_ACCESSORS(mParams, Type, name, Name)
  KP_STROKE_PLAIN_PARAMS(KP_BEZIER_PAINTER_ACCESSORS)
#undef KP_BEZIER_PAINTER_ACCESSORS

  bool eraseMode() const {
    return mParams.eraseMode;
  }
  // Rebuilds the pipeline.
  void setEraseMode(bool value);
  const std::optional<plat::graphics::Color>& paintColor() const {
    return mParams.paintColor;
  }
  // Marks the tips for recolouring when a component differs from the last
  // colour seen.
  void setPaintColor(const std::optional<plat::graphics::Color>& color);
  const std::vector<std::string>& brushTips() const {
    return mParams.brushTips;
  }
  // Marks the tips for rebuilding when the set of names changed.
  void setBrushTips(const std::vector<std::string>& tips);

  bool expliciteApplyStroke() const {
    return mExpliciteApplyStroke;
  }
  void setExpliciteApplyStroke(bool value) {
    mExpliciteApplyStroke = value;
  }
  bool enableRecording() const {
    return mEnableRecording;
  }
  void setEnableRecording(bool value) {
    mEnableRecording = value;
  }
  bool brushTipsChanged() const {
    return mBrushTipsChanged;
  }
  void setBrushTipsChanged(bool value) {
    mBrushTipsChanged = value;
  }
  bool paintColorChanged() const {
    return mPaintColorChanged;
  }
  void setPaintColorChanged(bool value) {
    mPaintColorChanged = value;
  }
  float zoomScale() const {
    return mParams.zoomScale;
  }
  void setZoomScale(float value) {
    mParams.zoomScale = value;
  }
  void updateBrush(float zoom) {
    mParams.zoomScale = zoom;
  }
  int32_t brushType() const {
    return mBrushType;
  }
  const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer() const {
    return mCommandBuffer;
  }
  void setCommandBuffer(std::shared_ptr<plat::gpu::CommandBuffer> buffer) {
    mCommandBuffer = std::move(buffer);
  }
  const std::shared_ptr<KPMetalImage>& target() const {
    return mTarget;
  }
  void setTarget(std::shared_ptr<KPMetalImage> target) {
    mTarget = std::move(target);
  }
  const std::shared_ptr<KPMetalImage>& sourceImage() const {
    return mSourceImage;
  }
  void setSourceImage(std::shared_ptr<KPMetalImage> image) {
    mSourceImage = std::move(image);
  }
  void updateBrushSourceImage(std::shared_ptr<KPMetalImage> image) {
    setSourceImage(std::move(image));
  }
  // Where stroke seeds come from: the current time in whole seconds unless
  // a test or a caller sets another source.
  void setSeedSource(std::function<uint32_t()> source) {
    mSeedSource = std::move(source);
  }

  // Stroke input, in target pixels.
  void paintStartAtPoint(plat::Point point);
  void paintMoveToPoint(plat::Point point);
  void paintEndAtPoint(plat::Point point);
  // Explicit mode only: draws the pending dabs.
  void applyStroke();

  // The stroke being recorded, or the last one; null before the first.
  std::shared_ptr<KPPainterStroke> getRecordedStroke() const {
    return mRecorderStroke;
  }
  void copyParamsToStroke(KPPainterStroke& stroke);
  void copyParamsFromStroke(const KPPainterStroke& stroke);
  // Saves the current parameters and loads the stroke's; popStrokeParams
  // loads the saved ones back.
  void pushStrokeParams(const KPPainterStroke& stroke);
  void popStrokeParams();
  // Draws a recorded stroke again: its seed, parameters and points, each
  // point fed once, the dabs drawn when the stroke is through. Recording and
  // explicit mode are as before afterwards.
  void replayStroke(const KPPainterStroke& stroke);

  // The dab size, five times over when the dabs scatter.
  float getScatteredPointSize() const;

  // What the painter has computed, for the passes' dirty rectangles and for
  // tests.
  float pointSize() const {
    return mPointSize;
  }
  float minCurveDistance() const {
    return mMinCurveDistance;
  }
  int64_t plotAttemptCount() const {
    return mPlotAttemptCount;
  }
  int64_t strokeCount() const {
    return mStrokeCount;
  }
  int32_t numVerticesWatermark() const {
    return mNumVerticesWatermark;
  }
  // The dab records not yet drawn (in explicit mode, since the last draw).
  std::span<const BezierDabInstance> pendingDabs() const {
    return {mPerInstanceUniformBuffer.data(), static_cast<size_t>(mCurrentVertexIndex)};
  }
  // Dab records drawn so far by this painter; a benchmark's reference and
  // tests stamp them again.
  void setDrawnDabsObserver(std::function<void(std::span<const BezierDabInstance>)> observer) {
    mDrawnDabsObserver = std::move(observer);
  }
  // The part of the target (fractions, y down) that the dabs drawn since the
  // last call cover; none when none were drawn.
  std::optional<plat::Rect> takeDrawnBounds() {
    return std::exchange(drawnBounds_, std::nullopt);
  }
  // The brush textures the next draw binds (the recoloured or picked tips).
  std::vector<std::shared_ptr<KPMetalImage>> brushImages() const {
    return mBrushImages;
  }

 private:
  struct PressureAndTail {
    float pressure = 1;
    float tail = 1;
  };
  struct PushedParams {
    KPStrokeParams params;
    std::optional<PressureAndTail> replayPressure;
  };

  void initProgram();
  void startStrokeWithSeed(plat::Point point, uint32_t seed);
  void runBezierFromToThroughPoint1AndPoint2(plat::Point p0, plat::Point p3, plat::Point p1, plat::Point p2);
  void addCurvePoint(plat::Point point);
  void paintCurveSegment(plat::Point before, plat::Point from, plat::Point to, plat::Point after);
  void prepareSegmentPipeline();
  void prepareSegmentTips(plat::Point p0);
  void composeAndPaintAtPoint(plat::Point point);
  void strokeAtPoint(plat::Point point, float size, float pressure, float tail);
  void writeDabColor(BezierDabInstance& dab, float x, float y, plat::Size target);
  void runCommand();
  void encodeDabs(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // Fragment texture 5: the clone source, a snapshot of the target for the
  // smudge, an empty texture for paint.
  std::shared_ptr<plat::gpu::Texture> canvasTexture(
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  // Explicit mode: what is pending is drawn before the tips or the pipeline
  // change under it.
  void drawPendingDabs();
  int blendSelection() const;
  bool usesDabColor() const;
  PressureAndTail currentPressureAndTail() const;
  void ensureTipImages();
  void createBrushPatternsWithSize(plat::Size size);
  void createBrushes();
  void pickCanvasAt(plat::Point p0);
  void recolorTips();

  std::shared_ptr<KPMetalContext> mContext;
  std::shared_ptr<oZFeatureSettingsStore> mSettings;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState;
  std::unique_ptr<KPMetalImageCropper> mCropper;
  std::shared_ptr<plat::Semaphore> mInFlightSemaphore;
  // Binds fragment texture 5 of the paint type, which has no canvas.
  std::shared_ptr<KPMetalImage> mNoCanvas;
  std::shared_ptr<KPMetalImage> mTargetSnapshot;
  std::vector<std::shared_ptr<KPMetalImage>> mBrushPatternTextures;
  std::vector<std::shared_ptr<KPMetalImage>> mBrushImages;
  std::array<std::shared_ptr<plat::gpu::Texture>, kBrushTextureCount> mBrushTextures{};
  plat::Size mLastBrushSize;
  plat::Point mPastPoint;
  float mPointSize = 0;
  // The stroke's last four distinct points, the newest last, and how many
  // it has had.
  std::array<plat::Point, 4> mCurvePoints{};
  int64_t mPointCount = 0;
  plat::Point mLastPaintPoint;
  float mMinCurveDistance = 0;
  int64_t mPlotAttemptCount = 0;
  int64_t mStrokeCount = 0;
  std::optional<std::set<std::string>> mCurrentBrushes;
  int32_t mLastBlendType = 3;
  int32_t mNumVerticesWatermark = kInitialRecordCapacity;
  int32_t mCurrentVertexIndex = 0;
  std::vector<BezierDabInstance> mPerInstanceUniformBuffer;
  plat::Point mLastPickLocation;
  std::array<double, 4> mLastColor{};
  std::shared_ptr<KPPainterStroke> mRecorderStroke;
  std::optional<PushedParams> mPushedStrokeParams;

  KPStrokeParams mParams;
  // Set while a recorded stroke's pressure and tail stand in for the store's.
  std::optional<PressureAndTail> mReplayPressure;
  bool mExpliciteApplyStroke = false;
  bool mEnableRecording = false;
  bool mBrushTipsChanged = false;
  bool mPaintColorChanged = true;
  bool mStrokeStartsFresh = true;
  int32_t mBrushType = kBrushTypePaint;
  std::shared_ptr<plat::gpu::CommandBuffer> mCommandBuffer;
  std::shared_ptr<KPMetalImage> mTarget;
  std::shared_ptr<KPMetalImage> mSourceImage;
  KPPainterRandom mRandom;
  std::function<uint32_t()> mSeedSource;
  std::function<void(std::span<const BezierDabInstance>)> mDrawnDabsObserver;
  std::optional<plat::Rect> drawnBounds_;
};
