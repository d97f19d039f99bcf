#pragma once

// Resize's view: the warp's grid over the current layer, squeezed across and
// down by the store's resizeHorizontal and resizeVertical (0..0.5) on the
// columns and rows a painted selection leaves free. It takes no touches.
//
// Jobs: each change from the panel runs one compression job on the global
// queue, one job at a time. A passing change that arrives during a job is
// dropped; a final one is kept and run as soon as the job ends, so the grid
// always ends on the last final change. New weights (from the selection
// tools) are taken only between jobs.

#include <memory>
#include <mutex>
#include <vector>

#include "effects/blur/KPMeshGrid.h"
#include "features/KPToolView.h"

class oZImage;

class KPResizeView : public KPToolView {
 public:
  static constexpr int kMaskMaxSide = 512;
  static constexpr int kMaskBlurScale = 5120;
  static constexpr float kProtection = 0.95f;

  ~KPResizeView() override;

  const KPMeshGrid* grid() const { return mGrid.get(); }
  bool processing() const;
  // The amounts of the last finished job.
  std::pair<float, float> lastDeltas() const;
  std::vector<float> weightsX() const;
  std::vector<float> weightsY() const;

  plat::Size getImageRect() const;
  void initMesh();
  // Weights from the mask's largest alpha per column and row (1 - 0.95 x it;
  // 1 everywhere without a mask).
  void initWeights();
  void initMask();
  void maskToolsWillStart() override;
  void maskToolsDone() override;
  void publishParams() override;

 protected:
  explicit KPResizeView(plat::Rect frame);
  void layoutSubviews() override;

 private:
  struct Job {
    float horizontal = 0;
    float vertical = 0;
    bool final = false;
  };
  static Job jobFromStore();
  // Starts `job` now or, when final and a job runs, after it.
  void schedule(Job job);
  void runJobs(Job job);
  void compressAndPublish(const Job& job);
  void convertPointToGLPoints(bool highResolution);

  std::unique_ptr<KPMeshGrid> mGrid;
  mutable std::mutex jobLock_;
  bool processing_ = false;
  std::optional<Job> pendingFinal_;
  std::vector<float> mMaskWeightsX, mMaskWeightsY;
  std::vector<float> pendingWeightsX_, pendingWeightsY_;
  bool weightsPending_ = false;
  float mLastDeltaX = 0, mLastDeltaY = 0;
  std::shared_ptr<oZImage> mMask;
};
