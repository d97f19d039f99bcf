#pragma once

// Mask tool 3: a colour- and edge-aware brush. Each dab stamps a disc on the
// mask target, and inside it the mask is lowered only where the layer's
// colour lies within a threshold of the seed colours sampled under the
// finger, with the fall-off shaped by an edge map of the layer and the
// footprint by the brush map ("brushMap.png", whose alpha is the shape).
// Touch hooks queue every point (layer-normalised), whatever the brush is
// doing; each display tick draws all those queued since the last one, in one
// submission, and commits each stroke whose lift it meets before drawing the
// next, so no stroke is dropped. A finished stroke is one mask step through
// the base commit.
//
// The target and the dab size are remade when the zoom, the view-only-layer
// mode or the view size changes, but never while a stroke is drawn or waits
// for its commit (a wheel can zoom mid-stroke): the stroke would be lost.

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/oZColorFunctions.h"
#include "masks/KPMaskStrokeBrush.h"

class KPBlurTool;
class KPMetalImage;
class oZBlendGlassView;
class oZEdgeDetector;
class oZImage;

namespace plat::gpu {
class RenderPipelineState;
class SamplerState;
}  // namespace plat::gpu

enum oZMaskSmartBrushTask : int {
  oZMaskSmartBrushTaskSetup = 1,
  oZMaskSmartBrushTaskDraw = 2,
  oZMaskSmartBrushTaskParamsChanged = 3,
};

// Fragment buffer 0 of the smart brush's fragment functions.
struct oZSmartBrushFragmentUniforms {
  float seedPoint[2];
  float threshold;
  float inverseThreshold;
  float seedColors[5][4];
  float aspect;
  float radiusSquared;
  float inverseRadiusSquared;
  float padding0;
  float dabSize[2];
  float padding1[2];
};
static_assert(sizeof(oZSmartBrushFragmentUniforms) == 128);
static_assert(offsetof(oZSmartBrushFragmentUniforms, threshold) == 8);
static_assert(offsetof(oZSmartBrushFragmentUniforms, inverseThreshold) == 12);
static_assert(offsetof(oZSmartBrushFragmentUniforms, seedColors) == 16);
static_assert(offsetof(oZSmartBrushFragmentUniforms, aspect) == 96);
static_assert(offsetof(oZSmartBrushFragmentUniforms, radiusSquared) == 100);
static_assert(offsetof(oZSmartBrushFragmentUniforms, inverseRadiusSquared) == 104);
static_assert(offsetof(oZSmartBrushFragmentUniforms, dabSize) == 112);

static_assert(oZMaskSmartBrushTaskSetup == KPMaskStrokeBrush::kSetupTask);

class oZMaskSmartBrush : public KPMaskStrokeBrush, public std::enable_shared_from_this<oZMaskSmartBrush> {
 public:
  static constexpr int kLoupeSize = 140;
  static constexpr double kLongPressSeconds = 0.2;
  static constexpr float kMaxPointSize = 511;
  static constexpr int kSeedSide = 1024;
  static constexpr int kEdgeMapSide = 1024;
  static constexpr float kEdgeBlurRadius = 10;
  static constexpr float kMaxLoupeBrushSize = 90;
  static constexpr const char* kBrushMapName = "brushMap.png";
  static constexpr const char* kSeedEmptyEvent = "smart_brush_seed_empty";

  oZMaskSmartBrush();
  ~oZMaskSmartBrush() override;

  void runMetalTask() override;
  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void maskParamsChanged() override { setMCurrentTask(oZMaskSmartBrushTaskParamsChanged); }

  // The full fragment function on phones newer than the iPhone 5, the basic
  // one elsewhere.
  static const char* fragmentFunctionForDevice();
  // Seed spacing in seed pixels for a dab size in target pixels.
  static int seedDistanceForPointSize(float pointSize);
  // The threshold (0..1) for a 0..255 setting; doubled, up to 1, when one
  // colour is masked.
  static float computeThresholdFor(float setting, bool oneColor);

  void initialize();
  void initTargets() override;
  void createBrushMap();
  void createBrush(float zoom) override;
  float computeThreshold() const;
  float computeForegroundAspect() const;
  double getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(double size, double zoom,
                                                             plat::Size canvas) const;
  // Adds the dab at `from` (target pixels) to those the tick stamps next.
  void drawBrushFromToPoint(plat::Point from, plat::Point to);
  plat::Rect computeBoundingRect(const Extent& extent) const;
  bool shouldMagnifyShow() const override;

  float threshold() const { return threshold_; }
  const std::shared_ptr<KPMetalImage>& renderTarget() const { return mRenderTarget; }
  const std::shared_ptr<KPMetalImage>& edgeDensityMap() const { return mEdgeDensityMap; }
  const std::shared_ptr<KPMetalImage>& brushRadiusImage() const { return mBrushRadiusImage; }
  const char* fragmentFunction() const { return fragmentFunction_; }
  static std::shared_ptr<oZBlendGlassView> sharedLoupe();

 private:
  // One dab waiting to be stamped: its clip-space centre and its uniforms.
  struct Dab {
    std::array<float, 2> position;
    oZSmartBrushFragmentUniforms uniforms;
  };
  void initPipeline();
  void stampPendingDabs() override;
  bool processTouch(const oZTouchEventQueueNode& node) override;
  // An ended stroke's extent not yet taken by its commit.
  bool endedStrokeWaits() const override { return !endedExtents_.empty(); }
  void readSeedsAt(plat::Point targetPoint);
  void endTouchSequence(int type);
  plat::Point toTargetPixels(plat::Point layerPoint) const;
  oZSmartBrushFragmentUniforms uniformsForDab(plat::Point centre, float aspect) const;

  std::shared_ptr<plat::gpu::SamplerState> mSampleState;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState;
  std::shared_ptr<KPMetalImage> mRenderTarget;
  std::shared_ptr<KPMetalImage> mSourceGLImage;
  std::shared_ptr<oZImage> mSeedPixels;
  std::shared_ptr<KPMetalImage> mEdgeDensityMap;
  std::shared_ptr<oZImage> mBrushMapImage;
  std::shared_ptr<KPMetalImage> mBrushRadiusImage;
  std::shared_ptr<oZEdgeDetector> mEdgeDetector;
  std::shared_ptr<KPBlurTool> mBlurTool;
  const char* fragmentFunction_ = nullptr;
  bool fastBlurSupported_ = false;
  std::array<std::optional<oZRGBAColor>, 5> mSeeds;
  int mSorroundingSeedDistance = 3;
  float threshold_ = 0;
  bool mLastModeUseInitialColor = false;
  // The extent of each ended stroke whose end is still queued, oldest first.
  std::deque<Extent> endedExtents_;
  std::vector<Dab> pendingDabs_;
  // The target pixels pendingDabs_ are centred on, in the same order.
  std::vector<plat::Point> pendingCentres_;
};
