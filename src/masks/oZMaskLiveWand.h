#pragma once

// Mask tool 1: a tap masks the contiguous region of similar colour around
// the tapped point; a press and drag starts a live selection at the
// touch-down point whose threshold follows the drag distance, re-filled on
// every move and applied when the finger lifts. The region is found at a
// working resolution: the colour-distance pass marks the pixels near the
// seed colours, the contour flood fill keeps the part connected to the seed
// (editing the CPU-shared working selection in place), and one of three
// edge modes brings it to the layer's full resolution in the mask target.
// Each applied selection is one mask step through the base commit.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "core/oZColorFunctions.h"
#include "masks/oZMaskTool.h"

class KPBlurTool;
class KPMetalImage;
class oZColorDistanceCalc;
class oZContourFiller;
class oZImage;
class oZMaskTransferFeather;
class oZMaskTransferStep;

namespace plat {
class Semaphore;
}

enum oZMaskLiveWandTask : int {
  oZMaskLiveWandTaskNone = 0,
  oZMaskLiveWandTaskSetup = 1,
  oZMaskLiveWandTaskLiveFill = 2,
  oZMaskLiveWandTaskApply = 3,
  oZMaskLiveWandTaskDiscard = 4,
};

class oZMaskLiveWand : public oZMaskTool {
 public:
  static constexpr int kMovesBeforeDrag = 5;
  static constexpr int kNeighborDistance = 3;
  static constexpr double kNeighborsCollapseAboveZoom = 45;
  static constexpr int kSeedBorder = 2;
  static constexpr float kSmoothRadius = 0.6f;
  static constexpr double kRenderInterval = 0.020;
  static constexpr const char* kCoverMessage = "Masking...";

  oZMaskLiveWand();
  ~oZMaskLiveWand() override;

  void touchesBeganAndTouches(plat::Point point, long touches) override;
  void touchesMovedAndTouches(plat::Point point, long touches) override;
  void touchesEndedAndTouches(plat::Point point, long touches) override;
  void touchesCancelledAndTouches(plat::Point point, long touches) override;
  void runMetalTask() override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  // The seed in working pixels for a layer-normalised point: rounded half
  // away from zero, then kept kSeedBorder pixels inside the working size.
  static plat::Point seedForPoint(plat::Point point, plat::Size liveSize);
  // 1600 on high-density screens; 800 otherwise and on phones under four
  // inches.
  static int liveMaxSize();

  bool fireRunAtPoint(plat::Point point);
  void createTools();
  void setupTools();
  void runFloodFiller();
  void applyMask();

  int currentTask() const { return currentTask_; }
  bool metalBusy() const { return metalBusy_; }
  int dynamicThreshold() const { return dynamicThreshold_; }
  plat::Point seedPoint() const;
  std::array<oZRGBAColor, 5> seedColors() const;
  bool isDragging() const { return mIsDragging; }
  plat::Size liveSize() const { return mLiveSize; }
  const std::shared_ptr<KPMetalImage>& workingTarget() const { return mWorkingTarget; }

 private:
  void blurWorkingTarget();
  void transferToMaskTarget();
  void requestRenderThrottled();

  bool fastBlurSupported_;
  std::atomic<int> currentTask_{oZMaskLiveWandTaskSetup};
  std::atomic<bool> metalBusy_{false};
  std::atomic<int> dynamicThreshold_{0};
  mutable std::mutex seedLock_;
  plat::Point seedPoint_;
  std::array<oZRGBAColor, 5> seedColors_{};
  std::shared_ptr<oZContourFiller> mFloodFiller;
  std::shared_ptr<oZColorDistanceCalc> mDistanceCalc;
  std::shared_ptr<oZMaskTransferStep> mMaskTransferStep;
  std::shared_ptr<oZMaskTransferFeather> mMaskTransferFeather;
  std::shared_ptr<oZImage> mWorkingImage;
  std::shared_ptr<KPMetalImage> mWorkingTarget;
  std::shared_ptr<KPBlurTool> mBlurTool;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  plat::Size mLiveSize;
  int mLiveMaxSize;
  plat::Point mStartPoint;
  plat::Point mLastPoint;
  plat::Point mOrigPoint;
  plat::Point mMovingPoint;
  long mMoveCount = 0;
  bool mIsDragging = false;
  bool mToolSetupDone = false;
  double mLastRenderTime = 0;
};
