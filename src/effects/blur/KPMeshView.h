#pragma once

// Warp's canvas view: a grid over the current layer (see KPMeshGrid) that one
// finger bends. The store's meshDistortType picks the brush at every touch:
// 0 refine (drag the grid; the first two moves only anchor, the stroke runs
// on the coarse grid), 1 and 2 twirl, 5 restore (pull back to rest), each
// of the last three ticking every 0.1 s while the finger is down; other
// values ignore touches. A finished stroke that changed the grid is one step
// of the tool's undo ring; a cancelled one puts back the grid of the last
// finished stroke. A painted selection, once the selection tools close,
// freezes the refine brush where it is opaque.
//
// Publication: the grid as a triangle strip in clip points with its fine and
// coarse sizes, at most once per 1000/60 ms unless the change is final;
// "mustRender" only for the fine grid.

#include <memory>
#include <mutex>

#include "effects/blur/KPMeshGrid.h"
#include "features/KPToolView.h"

class oZImage;

namespace plat {
class Timer;
}

class KPMeshView : public KPToolView {
 public:
  enum Mode : int32_t { kRefine = 0, kTwirlLeft = 1, kTwirlRight = 2, kReset = 5 };
  static constexpr double kMoveIntervalMs = 1000.0 / 60.0;
  static constexpr double kTickSeconds = 0.1;
  static constexpr int kAnchorMoves = 2;
  static constexpr int kMaskMaxSide = 1600;
  static constexpr int kMaskBlurScale = 64000;
  static constexpr const char* kStepName = "Refine";

  ~KPMeshView() override;

  // The grid; null before the first layout.
  const KPMeshGrid* grid() const { return mGrid.get(); }
  bool useHighResolution() const { return mUseHighResolution; }
  // The on-screen size of the current layer (W, H).
  plat::Size getImageRect() const;
  void initMesh();
  void initializeVertices();

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // One tick of the restore and twirl brushes.
  void meshReset();
  void meshTwirl();
  bool ticking() const;

  void commitAction();
  void undo() override;
  void redo() override;
  void maskToolsDone() override;
  void initMask();
  std::shared_ptr<const oZImage> mask() const;

  // Builds the strip and publishes it (throttled unless final).
  void convertPointToGLPoints();

 protected:
  explicit KPMeshView(plat::Rect frame);
  void layoutSubviews() override;

 private:
  static int32_t mode();
  void beganRefine(const plat::ui::TouchList& touches);
  void movedRefine(const plat::ui::TouchList& touches, const plat::ui::Event& event);
  void endedStroke();
  void cancelledStroke();
  void beganTicking(const plat::ui::TouchList& touches, const plat::ui::Event& event);
  void stopTimer();
  // Reads the step at `path` into the grid; false when it was not loaded.
  bool loadStep(const std::filesystem::path& path);

  std::unique_ptr<KPMeshGrid> mGrid;
  bool mUseHighResolution = true;
  plat::Point mLastPoint;
  int mTouchMoveCount = 0;
  int mTouchCount = 0;
  bool mSomethingChanged = false;
  std::shared_ptr<plat::Timer> mResetTimer;
  mutable std::mutex maskLock_;
  std::shared_ptr<const oZImage> mMask;
  double mLastGridPublishTime = -1e300;
  double mLastTouchTime = -1e300;
};
