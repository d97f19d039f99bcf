#pragma once

// The placement steps that the classic transform page and the Kova transform
// section share, over one gizmo. The gizmo shows the current layer's
// placement; its moves change the layer live only while the layer's index
// is still the one the gizmo was loaded for; each finished change of
// geometry is one placement step, compared with the last committed
// placement (opacity and blend mode never make a step). Nudges move by one
// screen point, at least one canvas pixel. Jumps (fit, the double-tap
// toggle, a quarter turn) and placement undo are in the history from the
// first instant and only shown on a 0.01 s timer with the interface frozen;
// undo and redo requests meanwhile are refused. A flip is a new version of
// the layer's pixels, written under a new edit sequence and recorded as one
// "Flip" step, so the files of other steps stay as they were made.
//
// Main thread, except a flip's GPU and file work, which runs on the queue
// its caller names; its recording comes back to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "document/oZBlendInfo.h"

namespace plat {
class DispatchQueue;
class Timer;
}  // namespace plat
class YBTransformView;
class oZBlendInfoAnimator;
class oZVirtualScrollView;

class KPPlacementEditor : public std::enable_shared_from_this<KPPlacementEditor> {
 public:
  static constexpr double kUndoAnimation = 0.15;
  static constexpr double kJumpAnimation = 0.2;
  static constexpr double kAnimationStep = 0.01;
  static constexpr double kFitTolerance = 0.001;

  // The canvas scroll view of the screen that shows the gizmo, or none.
  using ScrollViewSource = std::function<std::shared_ptr<oZVirtualScrollView>()>;

  KPPlacementEditor(std::shared_ptr<YBTransformView> gizmo, ScrollViewSource scrollView);
  ~KPPlacementEditor();
  KPPlacementEditor(const KPPlacementEditor&) = delete;
  KPPlacementEditor& operator=(const KPPlacementEditor&) = delete;

  static bool isAbout(double a, double b);

  const std::shared_ptr<YBTransformView>& transformView() const { return gizmo_; }
  const oZBlendInfo& oldBlendInfo() const { return oldBlendInfo_; }
  int32_t currentBlendInfoForLayerIndex() const { return currentBlendInfoForLayerIndex_; }
  const std::shared_ptr<oZBlendInfoAnimator>& blendInfoAnimator() const { return animator_; }
  bool isAnimating() const { return animator_ != nullptr || timer_ != nullptr; }

  // The gizmo shows `info` over the canvas; false without a scroll view.
  bool loadTransformView(const oZBlendInfo& info);
  // The gizmo follows the current layer again (touches in progress dropped);
  // its placement becomes the old side of the next step.
  void showCurrentPlacement();
  // The gizmo's index follows the stack's current layer index.
  void followCurrentLayerIndex();
  // Snapping and the aspect lock from the preferences: the lock sets the
  // current layer's canvas-space aspect (W * sx) / (H * sy), 0 when off.
  void applyTransformSettings();

  // Sets the geometry of `info` on the current layer, keeping its opacity
  // and blend mode; one step when the geometry differs from the old side.
  void recordBlendInfo(const oZBlendInfo& info);
  // A gizmo move: the layer follows while the gizmo's index is current.
  void transformChanging(YBTransformView& view);
  // A gesture's end: saved, shadow rebuilt, recorded.
  void transformChanged();

  // One nudge step of dx, dy in {-1, 0, 1}: saved and shown, not recorded.
  void moveBy(float dx, float dy);

  // The jumps, each recorded at once and animated over 0.2 s. fitToCanvas
  // is false (nothing done) when the layer already fills the canvas.
  bool fitToCanvas();
  void toggleFit();
  void turnTo(float angle);
  // The history's undo or redo. A placement step makes its layer current
  // and animates from that layer's placement to the restored one over
  // 0.15 s. `reload` runs after the step with whether it was a placement
  // step. Empty when refused (an animation runs, or there is no history).
  std::optional<bool> stepHistory(bool undo, const std::function<void(bool placementStep)>& reload);
  // One tick of the running animation: layer and gizmo on the same placement.
  void runAnimationStep();

  // Mirrors the current layer's pixels (colour and mask together) behind the
  // cover "Flipping..."; the GPU and file work runs on `queue`.
  static void flipCurrentLayer(bool horizontal, bool vertical, const plat::DispatchQueue& queue);

 private:
  void animateTo(const oZBlendInfo& target);
  void startAnimation(const oZBlendInfo& from, const oZBlendInfo& to, double duration);
  void startTimer();
  void stopTimer();

  std::shared_ptr<YBTransformView> gizmo_;
  ScrollViewSource scrollView_;
  oZBlendInfo oldBlendInfo_{};
  int32_t currentBlendInfoForLayerIndex_ = 0;
  std::shared_ptr<oZBlendInfoAnimator> animator_;
  std::shared_ptr<plat::Timer> timer_;
};
