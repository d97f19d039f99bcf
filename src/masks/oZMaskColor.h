#pragma once

// Mask tool 4: masks every pixel of the layer whose colour is close to the
// colour at the touched point, wherever it lies. A tap uses the wand
// threshold of the settings; a press and drag previews the selection live
// while the drag distance sets the threshold; lifting the last finger
// renders the final selection into the mask target and commits it as one
// mask step. It shares the wand's settings (threshold and edge mode).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/oZColorFunctions.h"
#include "masks/oZMaskTool.h"

class KPBlurTool;
class KPMetalImage;
class oZImage;
class oZMaskTransferStep;
class oZSelectionQuadPass;

enum oZMaskColorTask : int {
  oZMaskColorTaskNone = 0,
  oZMaskColorTaskPreview = 2,
  oZMaskColorTaskDiscard = 3,
  oZMaskColorTaskCommit = 4,
};

// Fragment buffer 0 of "mask_color_range_fragment_shader".
struct oZColorRangeUniforms {
  float seedPoint[2];
  float threshold;
  int32_t feathered;
};
static_assert(sizeof(oZColorRangeUniforms) == 16);
static_assert(offsetof(oZColorRangeUniforms, threshold) == 8);
static_assert(offsetof(oZColorRangeUniforms, feathered) == 12);

class oZMaskColor : public oZMaskTool {
 public:
  static constexpr int kMovesBeforeDrag = 5;
  static constexpr int kMovesOfATap = 3;
  static constexpr float kSmoothRadius = 0.6f;

  oZMaskColor();
  ~oZMaskColor() override;

  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void runMetalTask() override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  // Working side: 1600, or 1024 on screens that are not high-density and on
  // phones under four inches; the mask target's side 2048, or 1600 there.
  static int maxSize();
  static int maxApplySize();

  void initTool();
  void renderMask();
  void blurAndCommitMask();

  int currentTask() const { return currentTask_; }
  int dynamicThreshold() const { return dynamicThreshold_; }
  plat::Point seedPointInLayer() const { return mSeedPoint; }
  oZRGBAColor seedColor() const;
  const std::shared_ptr<KPMetalImage>& workingTarget() const { return mWorkingTarget; }
  const std::shared_ptr<KPMetalImage>& sourceImage() const { return mSourceGLImage; }

 private:
  void initPipeline();
  void runMaskProgram();
  void blurWorkingTarget();

  bool fastBlurSupported_;
  std::atomic<int> currentTask_{oZMaskColorTaskNone};
  std::atomic<int> dynamicThreshold_{0};
  mutable std::mutex seedLock_;
  oZRGBAColor seedColor_{};
  plat::Point mSeedPoint;
  plat::Point mOrigPoint;
  int mMoveCount = 0;
  long mNumberOfTouches = 0;
  int mMaxSize;
  int mMaxApplySize;
  std::shared_ptr<KPMetalImage> mSourceGLImage;
  std::shared_ptr<oZImage> mSourcePixels;
  std::shared_ptr<KPMetalImage> mWorkingTarget;
  std::shared_ptr<oZMaskTransferStep> mMaskTransferStep;
  std::shared_ptr<KPBlurTool> mBlurTool;
  std::unique_ptr<oZSelectionQuadPass> mColorRangePass;
};
