#pragma once

// The Kova main screen's mask section: while it is on top, the current
// layer is cut out with one live mask tool. Its overlay is a KPMaskView
// (the canvas touches are forwarded to it), the tool's own view sits in a
// cover directly above the canvas image view, its bottom panel is a
// KPBottomPanelMask, and the tool settings, the blur and shrink panel and the
// automatic masks open from that panel.
//
// The editing bracket is KPMaskEditing's, as on the classic mask page:
// activate, layerStackModified and a cancelled picker start editing the
// current layer (queued); layerStackWillModify, layerWillBeEdited and
// projectWillUnload end it at once, didClose ends it queued. Every visit in
// which the layer received steps ends with one "Edit Mask" action. Undo,
// redo, clear and invert run on the serial "MASK_SECTION_BACKGROUND" under
// the mask history's lock; the automatic masks on a global queue behind a
// sparkle cover. Main thread unless said otherwise.

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

#include "core/KPBGRemovalType.h"
#include "kova/main/KPContextButtonDelegate.h"
#include "kova/main/KPEditSection.h"
#include "kova/panels/KPBottomPanelMaskDelegate.h"
#include "masks/KPMaskViewDelegate.h"
#include "masks/oZMaskToolDelegate.h"
#include "maskscreens/KPQuickMaskSelectorDelegate.h"
#include "maskscreens/oZMaskSettingsDelegate.h"
#include "platform/foundation/DispatchQueue.h"

namespace plat {
class Timer;
}

class KPAutoMask;
class KPBottomPanelMask;
class KPMaskView;
class KPQuickMaskSelectoriPad;
class oZMaskBlurViewController;
class oZMaskSettingsContainer_iPhone;
class oZMaskTool;

class KPMaskSection : public KPEditSection,
                      public KPBottomPanelMaskDelegate,
                      public oZMaskToolDelegate,
                      public KPMaskViewDelegate,
                      public oZMaskSettingsDelegate,
                      public KPQuickMaskSelectorDelegate,
                      public KPContextButtonDelegate {
 public:
  static constexpr double kIdleActivityMs = 2000;
  static constexpr double kAutoMaskDelay = 0.1;
  static constexpr double kTwinkleInterval = 1.5;
  static constexpr const char* kQueueLabel = "MASK_SECTION_BACKGROUND";

  KPMaskSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC);
  ~KPMaskSection() override;

  // Puts the section into the main screen's factory table.
  static void install();

  KPSectionType sectionType() const override { return KPSectionType::mask; }
  std::shared_ptr<plat::ui::ViewController> bottomPanel() const override;
  std::shared_ptr<plat::ui::View> sectionView() const override;

  // --- hooks of KPEditSection
  void recordSectionForCrashReports() override;
  void activate() override;
  void deactivate() override;
  void close() override;
  void didClose() override;
  void layerStackWillShowMenu() override;
  void layerStackViewerWillShow() override;
  void exportWillStart() override;
  void sessionBrowserWillOpen() override;
  void layerStackWillModify() override;
  void layerStackModified() override;
  void layerWillBeEdited() override;
  void viewOnlyLayerToggled() override { setupMaskViewIfNeeded(); }
  void orientationChangedTo(int64_t orientation) override;
  void viewDidTransitionTo(plat::Size size) override;
  void projectWillUnload() override;
  void photoBrowserCancelled() override;
  void undo() override;
  void redo() override;
  bool allowsSingleTouchPan() const override { return false; }
  bool shouldDoubleTapZoom() const override { return false; }
  void zoomChanging() override;
  void zoomChanged() override;
  void renderFrame() override;

  // --- editing
  void finishWithCurrentLayerAndWait(bool wait);
  void doFinishWithCurrentLayer();
  void prepareForCurrentLayerAndWait(bool wait);
  void doPrepareForCurrentLayer();
  void selectMaskTool(int index);
  void initialSetupMaskViewIfNeeded();
  void setupMaskViewIfNeeded();
  void applyFloatingMask();

  // --- oZMaskToolDelegate
  void redrawRequired() override;
  void updateButtons() override;
  float getFGPixelToScreenPixelRatio() override;
  void enableGestureRecognizer(bool enable) override;
  bool isGestureEnabled() override;
  void highlightApplyButton() override;
  plat::Size getSceenScale() override;
  void showHideMaskCover() override;

  // --- KPMaskViewDelegate
  void maskViewTouched() override;
  void maskViewTouchEnded() override;

  // --- KPBottomPanelMaskDelegate
  void maskPanelDidClose(KPBottomPanelMask& panel) override;
  void maskPanelWillClose(KPBottomPanelMask& panel) override;
  void maskPanelActionsSelected(KPBottomPanelMask& panel) override;
  void maskPanelActionsWillClose(KPBottomPanelMask& panel) override;
  void maskPanelActionsDidClose(KPBottomPanelMask& panel) override;
  void maskPanelAutoSelected(KPBottomPanelMask& panel) override;
  void maskPanelToolsToggled(KPBottomPanelMask& panel) override;
  void maskPanelClearSelected(KPBottomPanelMask& panel) override;
  void maskPanelInvertSelected(KPBottomPanelMask& panel) override;
  void maskPanelClipUpSelected(KPBottomPanelMask& panel) override;
  void maskPanelBlurSelected(KPBottomPanelMask& panel) override;
  bool maskPanelCanRestore(KPBottomPanelMask& panel) override;
  bool maskPanelIsToolSelectorShown(KPBottomPanelMask& panel) override;

  // --- the panel's commands
  void toolsButtonTapped();
  void clearButtonTapped();
  void invertButtonTapped();
  void clipUpButtonTapped();
  void doClipUp();
  void blurButtonTapped();
  void autoButtonTapped();
  void runAutoMask();
  void startAutoMask(bool useRemoteService);
  void doRunAutoMask(bool useRemoteService);
  void startTwinkle();
  void stopTwinkle();

  // --- oZMaskSettingsDelegate
  void maskToolChanged(int64_t index) override;
  void maskParamsChanged() override;
  void maskContainerHidden() override;

  // --- KPQuickMaskSelectorDelegate
  void toolSelectorRunTool(int) override {}
  void toolSelectorSelectIndex(int index) override;
  void toolSelectorMaskParamsChanged() override { maskParamsChanged(); }
  void toolSelectorMaskSettingsDisplayed() override;
  void toolSelectorMaskSettingsRemoved() override;

  // --- KPContextButtonDelegate: the accept button applies a floating mask.
  void contextButtonTapped(int64_t, int64_t) override {}
  void contextButtonTouchedDown(int64_t, int64_t) override {}
  void contextButtonReleasedOutside(int64_t, int64_t) override {}
  void acceptButtonTapped(int64_t) override { applyFloatingMask(); }

  // --- state
  std::shared_ptr<oZMaskTool> currentMaskTool() const;
  const std::shared_ptr<KPMaskView>& maskView() const { return maskView_; }
  const std::shared_ptr<KPBottomPanelMask>& maskPanel() const { return bottomPanelInternal_; }
  const std::shared_ptr<plat::ui::View>& coverView() const { return coverView_; }
  const std::shared_ptr<plat::ui::View>& twinkleCoverView() const { return twinkleCoverView_; }
  const std::shared_ptr<plat::ui::View>& twinkleView() const { return twinkleView_; }
  const std::shared_ptr<oZMaskSettingsContainer_iPhone>& maskSettings() const { return maskSettings_; }
  const std::shared_ptr<oZMaskBlurViewController>& blurSettings() const { return blurSettings_; }
  const std::shared_ptr<KPQuickMaskSelectoriPad>& quickSelector() const { return quickSelector_; }
  const plat::DispatchQueue& backgroundQueue() const { return mBackgroundQueue_; }
  int32_t lastUndoHead() const { return mLastUndoHead_; }
  int32_t lastMaskToolIndex() const { return mLastMaskToolIndex_; }

 private:
  std::shared_ptr<KPMaskSection> self();
  void setCurrentMaskTool(std::shared_ptr<oZMaskTool> tool);
  void dropCurrentTool();
  void requestRenderAndLayerRefresh() const;
  bool blurShown() const;
  bool settingsShown() const;
  bool selectorShown() const;
  void hideBlurPanel();
  void hideSettingsPanel();
  void hideQuickSelector();
  void hidePanels();
  void closeSelectorOnEscape();
  void closeOnEscape(const std::shared_ptr<plat::ui::View>& panel, void (KPMaskSection::*putAway)());
  void discardSettingsPanel();
  void discardBlurPanel();
  void coverByToolWish();
  void applyTouchGate();
  // The refusals of a command on the current layer; false when it stops.
  bool currentLayerAccepts();
  void changeWholeMask(bool invert);
  void runAutoMaskWith(KPBGRemovalType type);
  void renewTwinkle();
  std::shared_ptr<KPAutoMask> autoMask();
  std::shared_ptr<KPAutoMask> autoMaskBackup();
  std::shared_ptr<KPAutoMask> sailiencyMask();

  int32_t mLastUndoHead_ = -1;
  int32_t mLastMaskToolIndex_ = -1;
  mutable std::mutex toolMutex_;
  std::shared_ptr<oZMaskTool> currentMaskTool_;
  std::shared_ptr<plat::ui::View> coverView_;
  std::weak_ptr<plat::ui::View> maskToolView_;
  std::shared_ptr<oZMaskSettingsContainer_iPhone> maskSettings_;
  std::shared_ptr<oZMaskBlurViewController> blurSettings_;
  std::shared_ptr<KPQuickMaskSelectoriPad> quickSelector_;
  std::shared_ptr<plat::ui::View> twinkleCoverView_;
  std::shared_ptr<plat::ui::View> twinkleView_;
  std::shared_ptr<plat::Timer> twinkleTimer_;
  plat::Rect twinkleRect_;
  std::mt19937 twinkleRandom_;
  std::shared_ptr<KPBottomPanelMask> bottomPanelInternal_;
  std::shared_ptr<KPMaskView> maskView_;
  plat::DispatchQueue mBackgroundQueue_;
  std::mutex autoMaskMutex_;
  std::shared_ptr<KPAutoMask> autoMaskBackup_;
  std::shared_ptr<KPAutoMask> autoMask_;
  std::shared_ptr<KPAutoMask> sailiencyMask_;
};
