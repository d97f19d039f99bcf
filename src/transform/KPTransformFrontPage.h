#pragma once

// The Transform page of the classic editor: the placement gizmo over the
// canvas places the current layer; the strip toggles aspect lock and
// snapping, fits the layer to the canvas and flips its pixels; a long press
// opens the nudge popup; the top bar's first two buttons undo and redo.
//
// Each finished change of geometry (a gesture, a jump, a nudge series) is
// one placement action. Jumps and placement undos animate on a 0.01 s timer
// with the interface frozen; undo and redo requests meanwhile do nothing.
// A flip is a new version of the layer's pixels, written under a new edit
// sequence and recorded, so other steps' versions stay as they were made.
// Main thread, except the flip's GPU and file work on the editor's
// background queue.

#include <memory>

#include "classic/pages/KPFrontPage.h"
#include "document/oZBlendInfo.h"
#include "transform/KPPlacementEditor.h"
#include "transform/KPStepMoveDelegate.h"
#include "transform/KPTransformBottomStripDelegate.h"
#include "transform/YBTransformViewDelegate.h"

class KPStepMoveController;
class KPTransformBottomStrip;
class YBTransformView;
class oZTransformSettingsViewController;

class KPTransformFrontPage : public KPFrontPage,
                             public YBTransformViewDelegate,
                             public KPTransformBottomStripDelegate,
                             public KPStepMoveDelegate {
 public:
  static constexpr double kUndoAnimation = KPPlacementEditor::kUndoAnimation;
  static constexpr double kJumpAnimation = KPPlacementEditor::kJumpAnimation;
  static constexpr double kAnimationStep = KPPlacementEditor::kAnimationStep;
  static constexpr double kFitTolerance = KPPlacementEditor::kFitTolerance;

  static std::shared_ptr<KPTransformFrontPage> create();

  // --- page hooks
  std::shared_ptr<plat::ui::View> pageView() const override;
  std::shared_ptr<KPPageBottomStrip> bottomStrip() const override;
  void pageDidAppear() override;
  void pageWillDisappear() override;
  void setupButtons() override;
  void mightDropImage() override { closePanel(); }
  void willShowLayerStack() override { closePanel(); }
  void willShowLayerStackMenu() override { closePanel(); }
  void willShowExportDialog() override { closePanel(); }
  void willShowPhotosDialog() override { closePanel(); }
  void layerStackModified() override;
  void stepTakenBack() override;
  void willRotateToInterfaceOrientationDuration(int64_t, double) override { prepareForTurn(); }
  void viewWillTransitionToSize(plat::Size) override { prepareForTurn(); }
  void didRotateFromInterfaceOrientation(int64_t) override { finishTurn(); }
  void viewDidTransitionToSize(plat::Size) override { finishTurn(); }
  void currentLayerChanged();
  // The handles on the current layer's placement, touches dropped.
  void showCurrentPlacement();
  void updateSettingsForCurrentLayer();

  // --- top bar
  void undo();
  void redo();

  // --- gizmo
  void transformChanging(YBTransformView& view) override;
  void transformChanged(YBTransformView& view) override;
  void transformViewDoubleTapped(YBTransformView& view) override;
  void transformViewRotatedToAngle(YBTransformView& view, float angle) override;
  bool transformViewTouched(YBTransformView& view) override;
  void transformViewTappedTouchesWithEvent(YBTransformView& view, const plat::ui::TouchList& touches,
                                           const plat::ui::Event& event) override;
  void transformViewLongPressedAtPoint(YBTransformView& view, plat::Point point) override;

  // --- strip
  void bottomStripAspectLockChanged() override;
  void bottomStripSnapToEdgeChanged() override;
  void bottomStripScaleImage() override;
  void bottomStripFlipH() override { flip(true); }
  void bottomStripFlipV() override { flip(false); }
  void bottomStripShowSettings() override;

  // --- nudges
  void stepMoveUp() override { moveByXY(0, -1); }
  void stepMoveDown() override { moveByXY(0, 1); }
  void stepMoveLeft() override { moveByXY(-1, 0); }
  void stepMoveRight() override { moveByXY(1, 0); }
  void stepMoveClosed() override;
  void moveByXY(float x, float y) { placement_->moveBy(x, y); }

  void recordBlendInfo(const oZBlendInfo& info) { placement_->recordBlendInfo(info); }
  void runAnimationStep() { placement_->runAnimationStep(); }
  // A render step that advances the animation or takes a dirty gizmo's
  // placement; the editor's render loop does not run it.
  void doRunRenderLoop2();
  void redrawTransformView();
  static bool isNumberIsAproximately(double a, double b) { return KPPlacementEditor::isAbout(a, b); }
  bool canMoveTo();
  void bringLayerForward();
  void sendLayerBackward();

  const std::shared_ptr<YBTransformView>& transformView() const { return mTransformView; }
  const std::shared_ptr<KPTransformBottomStrip>& transformStrip() const { return mBottomStrip; }
  const std::shared_ptr<KPStepMoveController>& stepMoveController() const { return stepMoveController_; }
  const std::shared_ptr<oZTransformSettingsViewController>& transformSettings() const {
    return mTransformSettings;
  }
  bool isAnimating() const { return placement_->isAnimating(); }
  bool pauseUpdates() const { return pauseUpdates_; }
  int32_t currentBlendInfoForLayerIndex() const { return placement_->currentBlendInfoForLayerIndex(); }
  const oZBlendInfo& oldBlendInfo() const { return placement_->oldBlendInfo(); }

 protected:
  KPTransformFrontPage() = default;

 private:
  void setUp();
  void stepUndoRedo(bool undo);
  bool panelShown() const;
  // Closes a shown panel and clears the strip's selection.
  bool closePanel();
  bool refuseHiddenLayer();
  void flip(bool horizontal);
  void prepareForTurn();
  void finishTurn();
  void requestRender() const;

  std::shared_ptr<YBTransformView> mTransformView;
  std::shared_ptr<KPTransformBottomStrip> mBottomStrip;
  std::shared_ptr<oZTransformSettingsViewController> mTransformSettings;
  std::shared_ptr<KPStepMoveController> stepMoveController_;
  std::shared_ptr<KPPlacementEditor> placement_;
  bool pauseUpdates_ = false;
};
