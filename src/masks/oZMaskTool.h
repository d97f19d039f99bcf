#pragma once

// The base of every interactive mask tool. A tool turns touches on the mask
// view into changes of the shared mask target (alpha 1.0 = no change) and
// commits each finished change into the current layer's alpha as one step of
// the mask history. The whole commit cycle lives here, with undo, redo,
// clear, invert, the rebuild after a reopen and the refusal to change a
// hidden layer, so that no tool can record a step differently.
//
// What it promises:
// - A whole-layer step is on disk before the layer's alpha changes; when it
//   cannot be written nothing changes (history, files, alpha) and a toast
//   says so. A merged stroke's snapshot is read back and written by the
//   history's writer while the frame that shows it is drawn; when it cannot
//   be written, the history takes it back, the alpha is rebuilt without it
//   and a toast says so.
// - Every commit, clear, invert and whole-layer step folds the oldest step
//   into the start mask when the window is full, through commitStep().
// - Snapshots are stored at the resolution they are merged at, and a replace
//   step writes the layer's alpha only inside its rectangle, exactly as a
//   replay of the step does.
// - Commit, undo, redo, clear and invert hold the history's lock for their
//   whole run, so the main thread and "METAL_BACKGROUND" cannot interleave.
// Touch and drawing hooks run on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

class KPLayer;
class KPMetalImage;
class KPMTLInvertFilter;
class oZImage8Bit;
class oZMaskAction;
class oZMaskExtractor;
class oZMaskHistory;
class oZMaskMerger;
class oZMaskProjector;
class oZMaskToolDelegate;

namespace plat::graphics {
class GraphicsContext;
}
namespace plat::ui {
class GestureRecognizer;
class Touch;
class View;
}  // namespace plat::ui

class oZMaskTool {
 public:
  static constexpr int kNumberOfMaskTools = 16;
  static constexpr const char* kHiddenLayerMessage = "Current layer is hidden";
  static constexpr const char* kStepNotSavedMessage = "The mask change could not be saved";
  // How long after a commit its step is drawn into the undo history's kept
  // replay, unless the replay is used first or a stroke is under way then:
  // the frame that shows the commit comes within a display tick or two, and
  // does not wait on the GPU for it.
  static constexpr double kReplaySettleSeconds = 0.1;

  oZMaskTool();
  virtual ~oZMaskTool();
  oZMaskTool(const oZMaskTool&) = delete;
  oZMaskTool& operator=(const oZMaskTool&) = delete;

  // Touch hooks: points layer-normalised; mTouch and mImagePoint are set first.
  virtual void touchesBeganAndTouches(plat::Point, long) {}
  virtual void touchesMovedAndTouches(plat::Point, long) {}
  virtual void touchesEndedAndTouches(plat::Point, long) {}
  virtual void touchesCancelledAndTouches(plat::Point, long) {}
  virtual void scaleView(plat::ui::GestureRecognizer&, plat::ui::View&) {}
  virtual void panView(plat::ui::GestureRecognizer&, plat::ui::View&) {}
  virtual void moveView(plat::ui::GestureRecognizer&, plat::ui::View&) {}
  virtual void rotateView(plat::ui::GestureRecognizer&, plat::ui::View&) {}
  // Every display tick on the main thread.
  virtual void runMetalTask() {}
  virtual bool needsApplyButton() const { return false; }
  virtual bool readyToApply() const { return false; }
  // Turns a pending result into a committed step; refused on a hidden layer.
  void applyFloatingMask();
  // Rebuilds the current layer's alpha from the start mask and every
  // readable stored step; counters and files stay.
  void reloadSession();
  // After the history's writer refused a step: the counters are settled and
  // the alpha is rebuilt without the refused steps; a toast says so.
  void takeBackRefusedSteps();
  virtual bool undoUserAction() { return false; }
  bool undo();
  virtual bool redoUserAction() { return false; }
  bool redo();
  // Records the changed rectangle of the mask target as a step and merges
  // the target into the layer; false when nothing was recorded.
  bool commitMaskAction();
  void clearMask();
  void invertMask();
  virtual bool needsZoomFitImage() const { return false; }
  virtual std::shared_ptr<plat::ui::View> getMaskView() { return nullptr; }
  virtual void maskViewFrameChanged() {}
  virtual bool supportsNegativeMasking() const { return true; }
  virtual bool isReplacingMask() const { return false; }
  virtual double getAlpha() const { return 1.0; }
  virtual bool shouldShowMaskCover() const { return true; }
  virtual void maskChangedOutside() {}
  virtual void willDestroy() {}
  virtual void maskParamsChanged() {}
  virtual void scrollUpdated() {}
  virtual plat::Rect getBoundingRectOfLastAction() { return {0, 0, 1, 1}; }
  virtual bool transformContext(plat::graphics::GraphicsContext&) { return false; }
  virtual void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext&, plat::Size,
                                                                float, plat::Size) {}
  virtual std::optional<std::string> buttonImageForIndex(int) const { return std::nullopt; }
  virtual bool isButtonEnabled(int) const { return false; }
  virtual void buttonPressed(int) {}

  // Builds the passes a commit uses, for the tool's own kind of step in the
  // given mask mode, so that the first stroke's commit does not build them
  // on its way. Called when the tool is made.
  void preparePassesIsNegative(bool negative);
  // Records a step through the one entry that folds a full window; used by
  // the tool's own commits and by whole-layer replace steps.
  bool commitStep(const oZMaskAction& action);
  // A whole-layer replace step with the layer's alpha at full size, already
  // written into the layer by the caller.
  static bool commitWholeLayerMask(std::shared_ptr<oZImage8Bit> alpha);
  // With nothing in the window, keeps the start mask as the history's
  // replay (a queued GPU copy), so that the first commit draws into it
  // rather than copying the whole start mask on the stroke's way. Called
  // when the mask page binds a layer.
  static void keepStartMaskAsReplay(oZMaskHistory& history);
  // Applies a step to an image's alpha (the layer's, or the start mask).
  void applyStepToImage(const oZMaskAction& action, const std::shared_ptr<KPMetalImage>& target);
  // A step's snapshot as a one-channel GPU image; null for steps without one.
  static std::shared_ptr<KPMetalImage> uploadSnapshot(const oZMaskAction& action);
  // The same, written into `reusable` when it is of the snapshot's size,
  // else into a new image left in `reusable`.
  static std::shared_ptr<KPMetalImage> uploadSnapshotInto(const oZMaskAction& action,
                                                          std::shared_ptr<KPMetalImage>& reusable);

  static void initMaskCounter() {}
  static void maskModified();
  static bool isMaskModified();
  static std::optional<std::string> maskToolIcon(int index);
  static long numberOfMaskTools() { return kNumberOfMaskTools; }

  plat::Size mCanvasSize() const;
  void setMCanvasSize(plat::Size size);
  plat::Point mImagePoint() const;
  void setMImagePoint(plat::Point point);
  std::shared_ptr<plat::ui::Touch> mTouch() const { return touch_.lock(); }
  void setMTouch(const std::shared_ptr<plat::ui::Touch>& touch) { touch_ = touch; }
  bool forceTouchAvailable() const { return forceTouchAvailable_; }
  void setForceTouchAvailable(bool value) { forceTouchAvailable_ = value; }
  std::shared_ptr<oZMaskToolDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZMaskToolDelegate>& delegate) { delegate_ = delegate; }
  bool isZoomMode() const { return isZoomMode_; }
  void setIsZoomMode(bool value) { isZoomMode_ = value; }

 protected:
  virtual void doApplyFloatingMask() {}
  // Answers whether the current layer may be changed; shows the toast when
  // it is hidden.
  static bool currentLayerAccepts(const std::shared_ptr<KPLayer>& layer);

 private:
  void makePasses();
  void applyUploadedStep(const oZMaskAction& action, const std::shared_ptr<KPMetalImage>& mask,
                         const std::shared_ptr<KPMetalImage>& target);
  void foldOldestStep(oZMaskHistory& history);
  // `changed`, when given, holds every pixel of the layer's image that changed.
  void markLayerChanged(KPLayer& layer, std::optional<plat::gpu::Region> changed = std::nullopt);
  // Told once a commit has merged the target into the layer and reset the
  // target: the layer pixels the merge wrote (none when it may have written
  // any) of a layer image of `layerSize`.
  virtual void committedInside(const std::optional<plat::gpu::Region>&, plat::Size) {}
  // The part of the mask target this tool wrote since the target was last
  // reset, in fractions of the target, forgotten as the target is reset
  // now; none when it may have written anywhere.
  virtual std::optional<plat::Rect> takeTargetWrittenSinceReset() { return std::nullopt; }
  // Puts the mask target back to 1 where this tool wrote it since then.
  void resetWrittenMaskTarget();
  bool commitWholeLayerOperation(int type);
  bool copyStartMaskInto(oZMaskHistory& history, KPLayer& layer);
  // Applies the window's oldest `count` steps, stopping at the first
  // unreadable one; the region the last of them changes is kept first.
  // False when a step could not be read.
  bool replayOldestSteps(oZMaskHistory& history, int count, const std::shared_ptr<KPMetalImage>& target);
  // The history's head and whether its window is empty, taken before a
  // commit: the step then committed is numbered head + 1.
  struct Before {
    int number = 0;
    bool fromStart = false;
  };
  static Before beforeCommit(const oZMaskHistory& history);
  // Brings the kept replay along with the step just committed: keeps the
  // region a step of `type` in `rect` changes, then `draw` draws the step
  // into the replay as a replay of its file does, both put off until the
  // replay is next used (`draw` holds what it needs). From an empty window
  // the start mask is the replay it starts from.
  void advanceReplay(oZMaskHistory& history, Before before, int type, const plat::Rect& rect,
                     std::function<void(const std::shared_ptr<KPMetalImage>&)> draw);
  // Draws the step put off into the replay kReplaySettleSeconds after the
  // commit, once the frame that shows the commit has been drawn, unless this
  // tool is drawing a stroke then: that stroke's frames do not wait for it,
  // and its commit draws it first.
  void settleReplayAfterTheFrame(const std::shared_ptr<oZMaskHistory>& history);
  // Whether the tool is between the first touch of a stroke and its commit.
  virtual bool strokeInProgress() const { return false; }
  // The layer's alpha rebuilt from the kept replay: its newest region put
  // back. False, with nothing changed, when either is gone.
  static void adoptStartMaskAsReplay(oZMaskHistory& history, int number);
  bool stepBackKeptReplay(oZMaskHistory& history, KPLayer& layer);
  static void resetMaskTarget();

  std::shared_ptr<oZMaskExtractor> mMaskExtractor;
  std::shared_ptr<oZMaskMerger> mMaskMerger;
  std::shared_ptr<oZMaskProjector> mMaskProjector;
  std::shared_ptr<KPMTLInvertFilter> mInvertFilter;
  bool forceTouchAvailable_ = false;
  std::atomic<bool> isZoomMode_{false};
  std::weak_ptr<plat::ui::Touch> touch_;
  std::weak_ptr<oZMaskToolDelegate> delegate_;
  mutable std::mutex geometryMutex_;
  plat::Size canvasSize_;
  plat::Point imagePoint_;
  // Held while the tool lives: work queued for later sees whether it does.
  std::shared_ptr<oZMaskTool*> self_ = std::make_shared<oZMaskTool*>(this);
};
