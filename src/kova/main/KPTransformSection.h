#pragma once

// The Kova section that places the current layer: the gizmo over the canvas
// moves, scales and turns it (live while its index is still current, one
// placement step per gesture when the geometry changed); a long press off
// the grips opens the nudge popup, whose close records the nudges as one
// step; the panel flips the pixels (one "Flip" step), fits the layer to the
// canvas, sets the aspect lock and snapping, and opens the opacity and
// blend panel, whose changes are no steps. Fit, the double-tap toggle, the
// quarter turn and placement undo are recorded at once and animated with
// the interface frozen; undo and redo are refused meanwhile. A tap picks
// the top-most visible layer under the finger. The view-layer button of
// the main screen is off while the section is open. Main thread, except a
// flip's pixel work on the section's own queue.

#include <memory>

#include "kova/main/KPEditSection.h"
#include "kova/panels/KPBottomPanelTransformDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "transform/KPPlacementEditor.h"
#include "transform/KPStepMoveDelegate.h"
#include "transform/YBTransformViewDelegate.h"

class KPBottomPanelTransform;
class KPStepMoveController;
class YBTransformView;
class oZTransformSettingsViewController;

class KPTransformSection : public KPEditSection,
                           public YBTransformViewDelegate,
                           public KPStepMoveDelegate,
                           public KPBottomPanelTransformDelegate {
 public:
  static constexpr const char* kQueueLabel = "TRANSFORM_SECTION_BACKGROUND";

  // Makes the main screen open this section for its transform type.
  static void install();
  // A section with its gizmo, popup and panel wired to it.
  static std::shared_ptr<KPTransformSection> create(const std::shared_ptr<KPKovaViewController>& mainVC);

  KPTransformSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC);
  ~KPTransformSection() override;

  KPSectionType sectionType() const override { return KPSectionType::transform; }
  std::shared_ptr<plat::ui::ViewController> bottomPanel() const override;
  std::shared_ptr<plat::ui::View> sectionView() const override;
  void activate() override;
  void deactivate() override;
  void close() override;
  void didClose() override;
  void undo() override;
  void redo() override;

  // --- operations
  // The gizmo on the current layer's placement, which becomes the old side.
  void updateTransformView();
  // The same with touches dropped, the stack saved and the layer selected
  // in the layer panel.
  void reloadTransformView();
  void recordBlendInfo(const oZBlendInfo& info) { placement_->recordBlendInfo(info); }
  void moveLayerBy(float dx, float dy) { placement_->moveBy(dx, dy); }
  void applyTransformSettings() { placement_->applyTransformSettings(); }
  void flipLayer(bool horizontal, bool vertical);
  void toggleBlendSettings();
  void closeBlendSettings(bool deselectPanel);
  void fitLayerToCanvas();
  void animationStep() { placement_->runAnimationStep(); }
  void notifySectionFinished();

  // --- gizmo
  void transformChanging(YBTransformView& view) override { placement_->transformChanging(view); }
  void transformChanged(YBTransformView&) override { placement_->transformChanged(); }
  void transformViewDoubleTapped(YBTransformView&) override { placement_->toggleFit(); }
  void transformViewTappedTouchesWithEvent(YBTransformView& view, const plat::ui::TouchList& touches,
                                           const plat::ui::Event& event) override;
  void transformViewRotatedToAngle(YBTransformView&, float angle) override { placement_->turnTo(angle); }
  bool transformViewTouched(YBTransformView&) override { return false; }
  void transformViewLongPressedAtPoint(YBTransformView& view, plat::Point point) override;

  // --- nudge popup
  void stepMoveUp() override { moveLayerBy(0, -1); }
  void stepMoveDown() override { moveLayerBy(0, 1); }
  void stepMoveLeft() override { moveLayerBy(-1, 0); }
  void stepMoveRight() override { moveLayerBy(1, 0); }
  void stepMoveClosed() override;

  // --- panel
  void transformPanelDidClose() override { notifySectionFinished(); }
  void transformPanelWillClose() override { closeBlendSettings(true); }
  void transformPanelSettingsChanged() override { applyTransformSettings(); }
  void transformPanelSettingsOpened() override { closeBlendSettings(true); }
  void transformPanelFlipH() override;
  void transformPanelFlipV() override;
  void transformPanelFitToBase() override { fitLayerToCanvas(); }
  void transformPanelBlend() override { toggleBlendSettings(); }

  const std::shared_ptr<YBTransformView>& transformView() const { return transformView_; }
  const std::shared_ptr<KPBottomPanelTransform>& transformPanel() const { return bottomPanelInternal_; }
  const std::shared_ptr<oZTransformSettingsViewController>& blendSettings() const { return blendSettings_; }
  const std::shared_ptr<KPStepMoveController>& stepMoveController() const { return stepMoveController_; }
  const KPPlacementEditor& placement() const { return *placement_; }

 private:
  void setUp();
  void stepHistory(bool undo);
  // True, after the toast, when the current layer is hidden.
  static bool refuseHiddenLayer();

  std::shared_ptr<KPBottomPanelTransform> bottomPanelInternal_;
  std::shared_ptr<YBTransformView> transformView_;
  std::shared_ptr<oZTransformSettingsViewController> blendSettings_;
  std::shared_ptr<KPStepMoveController> stepMoveController_;
  plat::DispatchQueue mBackgroundQueue_;
  std::shared_ptr<KPPlacementEditor> placement_;
};
