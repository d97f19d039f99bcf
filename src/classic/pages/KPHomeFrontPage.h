#pragma once

// The Home page, page 0 of the classic screen. While shown it sets the top
// bar (undo, redo, add layer), lays its overlay over the canvas (a tap picks
// the layer under the finger or toggles the current layer's outline), shows
// the Home strip and carries out its items: the Home tools (crop canvas,
// canvas size, cast shadow, light wrap, camera fill), the opacity and blend-mode panel and merging down.
//
// A Home tool comes from the tools' registry (KPHomeToolsBottomBar); while
// one is open its bars replace the editor's, its view lies over the canvas
// inside the overlay, the canvas context menu is off and the outline is not
// drawn. A request whose tool nobody registered is refused with a log line
// and changes nothing. Refusals are toasts and change nothing either.
//
// The tap's hit test runs on the editor's background queue; what it found
// is applied on the main thread, where the render step reads the stack.
// Main thread otherwise.

#include <memory>
#include <string>

#include "classic/KPFilterViewDelegate.h"
#include "classic/pages/KPFrontPage.h"
#include "classic/pages/KPHomeBottomStripDelegate.h"
#include "classic/pages/KPHomeToolBottomBarDelegate.h"

class KPFilterView;
class KPHomeBottomStrip;
class KPHomeToolsBottomBar;
class oZTransformSettingsViewController;

class KPHomeFrontPage : public KPFrontPage,
                        public KPFilterViewDelegate,
                        public KPHomeBottomStripDelegate,
                        public KPHomeToolBottomBarDelegate {
 public:
  static constexpr double kToolFade = 0.12;
  static constexpr double kAddButtonFade = 0.2;
  static constexpr double kMergeDelay = 0.05;
  static constexpr int kLayerScanDim = 1024;
  // The bars' class names in the tools' registry.
  static constexpr const char* kCropToolName = "KPBaseCropBottomBar";
  static constexpr const char* kResizeToolName = "KPResizeBaseBottomBar";
  static constexpr const char* kShadowToolName = "KPShadowBottomBar";
  static constexpr const char* kLightWrapToolName = "KPLightWrapBottomBar";
  static constexpr const char* kCameraFillToolName = "KPCameraFillBottomBar";

  static std::shared_ptr<KPHomeFrontPage> create();

  // --- page hooks
  std::shared_ptr<plat::ui::View> pageView() const override;
  std::shared_ptr<KPPageBottomStrip> bottomStrip() const override;
  void setupButtons() override;
  void pageDidAppear() override;
  void pageWillDisappear() override;
  void mightDropImage() override { hidePanelIfShown(); }
  void willShowLayerStackMenu() override { hidePanelIfShown(); }
  void willShowExportDialog() override { hidePanelIfShown(); }
  void willShowPhotosDialog() override { hidePanelIfShown(); }
  void willShowLayerStack() override;
  void willHideLayerStack() override;
  void willRotateToInterfaceOrientationDuration(int64_t orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int64_t orientation) override;
  void viewWillTransitionToSize(plat::Size size) override;
  void viewDidTransitionToSize(plat::Size size) override;
  void scrollViewIsZooming() override;
  void scrollViewDidZoom() override;
  void layerStackModified() override;
  void maskViewRemoved() override;

  // --- top bar
  void undo();
  void redo();
  void addLayer();
  void showLayerFrame();

  // --- overlay
  void filterViewTouched() override { hidePanelIfShown(); }
  void filterViewTappedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  // What a tap found (−1 for nothing), applied to the document.
  void applyTappedLayer(int index);

  // --- strip
  void bottomStripCropBase() override;
  void bottomStripDropShadow() override;
  void bottomStripResizeBase() override;
  void bottomStripBlendLayer() override;
  void bottomStripLightWrap() override;
  void bottomStripCameraFill() override { launchFillCameraTool(); }
  // "Camera Fill": the tool comes from the registry.
  void launchFillCameraTool();
  void bottomStripSwapLayer() override {}
  void bottomStripMergeLayer() override;
  void homeToolBottomBarClosed(KPHomeToolsBottomBar& bar) override;

  const std::shared_ptr<KPFilterView>& filterView() const { return mFilterView; }
  const std::shared_ptr<KPHomeBottomStrip>& homeStrip() const { return mBottomStrip; }
  const std::shared_ptr<KPHomeToolsBottomBar>& homeToolBottomBar() const { return homeToolBottomBar_; }
  const std::shared_ptr<oZTransformSettingsViewController>& transformSettings() const {
    return mTransformSettings;
  }

 protected:
  KPHomeFrontPage() = default;

 private:
  void setUp();
  bool panelShown() const;
  void hidePanelIfShown();
  void hidePanelKeepingStrip();
  // Opens the tool of that class under that title; before runs first.
  void openTool(const char* className, const std::string& title);
  void prepareCanvasForTool(bool resetZoom);
  std::string shadowRefusal() const;
  std::string lightWrapRefusal() const;
  void doMerge();

  std::shared_ptr<KPHomeBottomStrip> mBottomStrip;
  std::shared_ptr<KPFilterView> mFilterView;
  std::shared_ptr<oZTransformSettingsViewController> mTransformSettings;
  std::shared_ptr<KPHomeToolsBottomBar> homeToolBottomBar_;
};
