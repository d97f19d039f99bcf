#pragma once

// The "Erase" tool's view over the canvas. It hosts the marking canvas (a
// KPSelectionView painting the selection image), forwards touches to it and
// shows the shared loupe while a finger rests. The erase button turns the
// painted selection into the mark, clears the canvas as one step of its own
// history and raises the erase request number; undo and redo go to the
// canvas history and, when they step over an erase's clear, to the pass too.
//
// What it promises
// - Undo, redo and redo clearing always reach the pass (they are never
//   thinned away), so the canvas history and the tool ring stay in step.
// - An erase the pass could not carry out (nothing marked, too much marked,
//   or not recorded) has its clear taken back: the marking returns for
//   correction and no canvas step without a ring step remains.
// Main thread only.

#include <cstdint>
#include <memory>

#include "core/KPRenderLoop.h"
#include "features/KPToolView.h"

class KPMTLInvertFilter;
class KPSelectionView;
class oZBlendGlassView;

namespace plat {
class Timer;
}

class KPObjectRemoverView : public KPToolView, public KPRenderLoop {
 public:
  static constexpr int32_t kMaxResolution = 2048;
  static constexpr float kBrushSmoothness = 0.1f;
  static constexpr float kBrushSize = 60;
  static constexpr double kLoupeDelay = 0.3;
  static constexpr double kCoverRunSeconds = 0.1;
  static constexpr int kLoupeSize = 130;

  ~KPObjectRemoverView() override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void scrollViewZooming() override;
  void scrollViewZoomed() override;
  bool customButtonPressed(int button) override;
  void undo() override;
  void redo() override;
  void publishParams() override;
  void runRenderLoop() override;

  void showMagnifyingGlassAtTouch(const plat::ui::Touch& touch);
  bool shouldMagnifyShow() const;
  static std::shared_ptr<oZBlendGlassView> sharedLoupe();

  const std::shared_ptr<KPSelectionView>& selectionView() const { return selectionView_; }
  bool loupeHidden() const { return mLoupeHidden; }
  bool hasLoupeTimer() const { return mLoupeGlassTimer != nullptr; }

 protected:
  explicit KPObjectRemoverView(plat::Rect frame);
  void didMake() override;

 private:
  friend class plat::ui::View;
  void endTouch(const plat::ui::TouchList& touches, const plat::ui::Event& event, bool cancelled);
  void placeLoupe(const plat::ui::Touch& touch);
  void dropLoupeTimer();
  void publishFlags(bool undoFlag, bool redoFlag, bool clearRedoFlag);
  void takeBackFailedErase();

  std::unique_ptr<KPMTLInvertFilter> mInvertFilter;
  std::shared_ptr<plat::Timer> mLoupeGlassTimer;
  int32_t mNumberOfTouches = 0;
  bool mLoupeHidden = true;
  int32_t mNumberOfStrokesAtStart = 0;
  float mOriginalBrushSmoothness = 0;
  float mOriginalBrushSize = 0;
  // The request number of the last erase whose outcome is not known yet.
  int32_t pendingEraseSequence_ = 0;
  std::shared_ptr<KPSelectionView> selectionView_;
};
