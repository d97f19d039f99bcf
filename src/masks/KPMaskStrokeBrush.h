#pragma once

// What the two dab brushes of the mask tools (the round brush and the smart
// brush) do alike: touch hooks queue every point under one lock for the tick
// to draw; the task and the last stroke's state are read across threads;
// the target and the dab size are remade when the view changed, never while
// a stroke is drawn or waits for its commit; the dabs go into the target one
// submission at a time, each asking for a render (the render loop's tick
// draws at most one frame however many submissions it met); a long
// press paints one dab and shows the brush's loupe; and the finger's disc is
// drawn over the canvas while a stroke is drawn.
//
// Each brush keeps what is its own: its tip or footprint, how a queued touch
// becomes dabs, how a stroke's rectangle is found, its loupe (one per brush
// kind) and when that loupe shows.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "masks/oZMaskTool.h"
#include "masks/oZMaskViewWatch.h"
#include "uikit/oZTouchEventQueueNode.h"

class KPMetalImage;
class oZBlendGlassView;

namespace plat {
class Semaphore;
class Timer;
}  // namespace plat
namespace plat::gpu {
class RenderCommandEncoder;
class RenderPipelineState;
}  // namespace plat::gpu

class KPMaskStrokeBrush : public oZMaskTool {
 public:
  // Layer-normalised corners of the points a stroke touched.
  struct Extent {
    plat::Point minimum;
    plat::Point maximum;
  };

  // The task every brush starts with: make the target and the dab size.
  static constexpr int kSetupTask = 1;
  static constexpr int kCancelKeepsMoves = 6;
  // Pixels around a changed one (of the target or the layer) that the
  // composite's sampling reads.
  static constexpr double kShownSpread = 2;

  ~KPMaskStrokeBrush() override;

  plat::Rect getBoundingRectOfLastAction() override { return mBrushBoundRect(); }
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;

  virtual void initTargets() = 0;
  virtual void createBrush(float zoom) = 0;
  virtual bool shouldMagnifyShow() const = 0;
  // The long press: one dab at the touch's start, unless a stroke is drawn.
  void checkForLongPress();
  void showMagnifyingGlassAtTouch();

  int mCurrentTask() const;
  void setMCurrentTask(int task);
  plat::Rect mBrushBoundRect() const;
  bool mLastActionCommited() const;
  float mPointSize() const { return mPointSize_; }
  bool isDrawing() const;

 protected:
  // What tells one brush from the other in what is shared here.
  struct Kind {
    // Names the brush in log lines ("mask brush").
    const char* name;
    int loupeSize;
    double longPressSeconds;
    // The brush kind's one loupe, kept for the whole run.
    std::shared_ptr<oZBlendGlassView>& (*loupeSlot)();
  };

  explicit KPMaskStrokeBrush(const Kind& kind);

  static float currentZoom();
  // With mLock held.
  void queueLocked(plat::Point layerPoint, int type);
  bool strokeInProgress() const override;
  void remakeIfViewChanged();
  // A new target and tip for the view, and the frame that shows the target.
  void makeTargetAndTip(float zoom);
  void commitStroke();
  // The long press's timer, for the first finger down.
  void startLongPressTimer(std::weak_ptr<KPMaskStrokeBrush> brush);
  void stopTimer();
  void updateLoupe();
  void hideLoupe();
  // Every queued touch drawn, every ended stroke put in (KPQueuedTouchDrain);
  // the last stroke counts as committed once no ended stroke waits.
  void drawQueuedTouches();
  // The dabs of the points taken so far stamped into the target.
  virtual void stampPendingDabs() = 0;
  // Draws one queued touch; true when it ends a stroke to be committed.
  virtual bool processTouch(const oZTouchEventQueueNode& node) = 0;
  // With mLock held: whether an ended stroke still waits for its commit.
  virtual bool endedStrokeWaits() const = 0;
  // Waits for the last submission, then draws into `target` with `pipeline`
  // what `encode` adds (point dabs of mPointSize_ pixels centred on
  // `dabCentres`, target pixels), submits it, tells the on-screen composite
  // where the target changed and asks for the frame that shows it.
  void stampInto(const std::shared_ptr<KPMetalImage>& target,
                 const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline,
                 std::span<const plat::Point> dabCentres,
                 const std::function<void(plat::gpu::RenderCommandEncoder&)>& encode);
  // A queued end (kEnded) or cancel (kCancelled) of the stroke drawn: true
  // when the stroke is to be committed; a cancelled short stroke is wiped
  // from `target`, and the composite is told the whole target may have
  // changed. A commit tells it what the commit changed (committedInside).
  bool endStroke(int touchType, const std::shared_ptr<KPMetalImage>& target);
  // The composite is told where a commit changed what it shows: the target
  // pixels the reset cleared (those the dabs since the last reset reached),
  // and the layer pixels the merge changed: it writes `layerPixels`, but
  // keeps those that read only the target's 1s, so those the dabs reached
  // unless some were forgotten.
  void committedInside(const std::optional<plat::gpu::Region>& layerPixels, plat::Size layerSize) override;
  // What the dabs stamped since the last reset reached.
  std::optional<plat::Rect> takeTargetWrittenSinceReset() override;

  // The touch hooks' queue and counts, guarded by mLock.
  mutable std::mutex mLock;
  std::deque<oZTouchEventQueueNode> mTouchQueue;
  long mNumberOfTouches = 0;
  bool mIsDrawing = false;
  Extent extent_;

  // The task and the last stroke's state, guarded by propertyLock_.
  mutable std::mutex propertyLock_;
  int currentTask_ = kSetupTask;
  bool lastActionCommited_ = true;
  plat::Rect brushBoundRect_;

  // The dab size in target pixels, and the moves of the stroke drawn.
  float mPointSize_ = 0;
  int mNumberOfMoves = 0;
  // Where the finger is and was: layer-normalised in the hooks, target
  // pixels in the tick.
  plat::Point mTouchStartPoint;
  plat::Point mLastPoint;
  plat::Point mLastTouchPoint;
  plat::Point mCurrentTouchPoint;

  oZMaskViewWatch viewWatch_{false};
  std::shared_ptr<plat::Semaphore> inFlightSemaphore;
  bool sLoupeHidden = true;
  std::shared_ptr<plat::Timer> mLoupeGlassTimer;

 private:
  void reportStampedDabs(plat::Size targetSize, std::span<const plat::Point> dabCentres);
  void reportEverything();
  template <class T>
  T readLocked(const T& value) const {
    std::scoped_lock guard(propertyLock_);
    return value;
  }

  Kind kind_;
  // Layer-normalised: what the dabs stamped since the target was last reset
  // reached, as reported to the composite (forgotten once it is told of a
  // whole change), and as the next reset of the target clears (kept until
  // then: a commit that fails may leave the target as it is), as a few
  // rectangles, and whether they hold all the dabs since the reset.
  std::vector<plat::Rect> reachedSinceReset_;
  bool reachedAllSinceReset_ = true;
  plat::Rect writtenSinceReset_;
};
