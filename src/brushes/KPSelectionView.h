#pragma once

// The canvas of the selection brush: laid over the canvas, it turns touches
// into queued nodes (in selection-image pixels) and draws one node per
// display-link tick into the editor's selection image through its
// KPImageBrusher, which the layer stack shows as its overlay. Undo, redo and
// clear go through the brusher's recorded history.
//
// What it promises
// - Touch handlers only queue (under the view's lock); drawing happens in
//   runRenderLoop, one node per tick, never while the pause gate is shut.
// - Moves closer than 20 ms on the view's clock are thinned unless the
//   parameter store marks a final change.
// - The selection image and brusher are made on the background queue
//   ("METAL_BACKGROUND") at the first non-empty frame; nodes processed before
//   that draw nothing.
// What it leaves to callers
// - Main thread, except where noted. The host decides on tear-down whether
//   the selection image stays (accept) or goes back (revertToOldTarget).

#include <deque>
#include <memory>
#include <mutex>

#include "classic/layers/KPSelectionBrushView.h"
#include "core/KPRenderLoop.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"
#include "uikit/KPTouchEventQueueNode.h"

class KPImageBrusher;
class KPMetalImage;

class KPSelectionView : public plat::ui::View, public KPRenderLoop, public KPSelectionBrushView {
 public:
  static constexpr double kMoveInterval = 0.020;
  static constexpr double kRenderInterval = 0.020;
  static constexpr double kOverlayAlpha = 0.6;
  static constexpr int kQueueReleaseCount = 3;
  static constexpr size_t kCancelDiscardCount = 6;

  ~KPSelectionView() override;

  void setFrame(const plat::Rect& frame) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  void runRenderLoop() override;
  std::optional<KPTouchEventQueueNode> dequeueTouchNode();
  void processTouchesBegan(plat::Point point);
  void processTouchesMoved(plat::Point point);
  void processTouchesEnded(plat::Point point);
  void processTouchesCancelled(plat::Point point);
  void showIndicatorAt(plat::Point point);

  void scrollViewZooming() {}
  void scrollViewZoomed();
  void brushParamsChanged() override;
  bool undoStep();
  bool redoStep();
  void clearCanvas();
  // Takes the last step back for good when it is a clear (an erase that did
  // not happen); false otherwise.
  bool takeBackClear();
  bool lastUndoRedoClearCanvas() const { return undoRedoClearCanvas_; }
  int numberOfStrokes() const;

  // KPSelectionBrushView.
  std::shared_ptr<plat::ui::View> view() override { return shared_from_this(); }
  void revertToOldTarget() override;
  void undo() override { undoStep(); }
  void redo() override { redoStep(); }

  bool pauseForCancel() const { return pauseForCancel_.load(); }
  const std::shared_ptr<KPImageBrusher>& brusher() const { return brusher_; }
  const std::shared_ptr<KPMetalImage>& lastSelectionTarget() const { return lastSelectionTarget_; }
  const std::shared_ptr<plat::ui::View>& brushIndicator() const { return mBrushIndicator; }
  size_t queuedNodeCount();
  // True once the background half of the set-up has run.
  bool isReady() const { return ready_.load(); }
  void setClock(std::shared_ptr<plat::Clock> clock) { clock_ = std::move(clock); }

 protected:
  explicit KPSelectionView(plat::Rect frame);
  void didMake() override;

 private:
  friend class plat::ui::View;
  void initializeWithFrameSize(plat::Rect frame);
  void finishSetUp(plat::Rect frame);
  void queueLocked(plat::Point point, int type);
  std::optional<plat::Point> imagePointForTouch(const plat::ui::Touch& touch) const;
  void resetSelectionImage();
  void rebuildSelectionImage();
  bool moveStep(bool undoing);
  void requestRender();
  double now() const;

  std::mutex mRWLock;
  std::deque<KPTouchEventQueueNode> mTouchQueue;
  int mTouchCount = 0;
  plat::Point mLastTouchPoint;
  plat::Point mCurrentTouchPoint;
  int mNumberOfMoves = 0;
  double mLastTouchTime = -1e300;
  plat::Point mLastPoint{-1e300, -1e300};
  double mLastRenderTime = -1e300;
  std::shared_ptr<plat::ui::View> mBrushIndicator;
  std::atomic<bool> pauseForCancel_ = false;
  bool undoRedoClearCanvas_ = false;
  std::shared_ptr<KPMetalImage> lastSelectionTarget_;
  std::shared_ptr<KPImageBrusher> brusher_;
  std::atomic<bool> ready_ = false;
  std::shared_ptr<plat::Clock> clock_;
};
