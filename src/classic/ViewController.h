#pragma once

// The classic editor's root screen: the canvas (a gesture layer over the GPU
// canvas view), the layer visualizer, the five pages behind the tab bar, and
// rendering on demand. It renders on a tick only when a render was asked for,
// a zoom animation runs or zoom states wait in the canvas geometry's queue,
// and never while rendering is paused. Gesture steps smaller than 0.002 in
// zoom and 1 point in offset neither queue a state nor ask for a render; the
// end of a gesture always does. An animated zoom runs 0.2 s on the main run
// loop's clock with the interface frozen. Main thread only.

#include <memory>
#include <string>

#include "classic/KPMainViewController.h"
#include "classic/layers/KPLayerOperationDelegate.h"
#include "classic/layers/KPLayerStackViewerDelegate.h"
#include "classic/oZBottomTabBarDelegate.h"
#include "core/KPRenderLoop.h"
#include "features/KPSelectionToolbarDelegate.h"
#include "uikit/oZVirtualScrollViewDelegate.h"

class KPLayerOperations;
class KPLayerStackViewer;
class KPSelectionBottomBar;
class KPSelectionBrushView;
class KPSelectionToolbar;

class ViewController : public KPMainViewController,
                       public oZVirtualScrollViewDelegate,
                       public oZBottomTabBarDelegate,
                       public KPRenderLoop,
                       public KPLayerStackViewerDelegate,
                       public KPLayerOperationDelegate,
                       public KPSelectionToolbarDelegate {
 public:
  static constexpr double kZoomAnimationDuration = 0.2;
  static constexpr float kZoomStep = 0.002F;
  static constexpr double kOffsetStep = 1;
  static constexpr int kViewMaskModes = 6;
  static constexpr const char* kCrashLayersKey = "crash_layers";

  // The single-layer view's colour mode images, by mode.
  static const char* viewMaskImageName(int mode);

  void redrawPageView() override;
  int currentPage() const override { return currentPageIndex_; }

  // --- render loop
  void runRenderLoop() override;
  void runRenderStep();
  void saveStartMaskIfModified();
  bool animateZoomIfRequired();
  void makePageViewVisible();
  // Render steps that drew (for the on-demand checks).
  int renderCount() const { return renderCount_; }

  // --- canvas zoom
  void zoomChanged(oZVirtualScrollView& view) override;
  void zoomChanging(oZVirtualScrollView& view) override;
  bool shouldDoubleTapZoom(oZVirtualScrollView& view) override;
  void animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(
      oZVirtualScrollView& view, float fromZoomScale, plat::Point fromContentOffset, float toZoomScale,
      plat::Point toContentOffset) override;

  // --- view modes
  void toggleViewStack() override;
  // The toolbar button: the same, then a toast naming the new mode.
  void toggleViewStackWithToast();
  void resetZoomForCurrentLayer() override;
  void cycleLayerViewColor();
  void freezeImageView() override;
  void unfreezeImageView() override;
  const std::shared_ptr<plat::ui::View>& frozenView() const { return frozenView_; }

  // --- pages
  void bottomBarItemSelected(int index) override;
  void bottomBarItemTapped(int index) override;
  void layerStackModified() override;

  // Drops the visualizer and makes a new one after a size change.
  void recreateVisualizer();

  // --- layer panel (ViewControllerLayers.cpp)
  static constexpr double kLayerPanelSlide = 0.1;
  static constexpr double kShowLayersDelay = 0.2;
  static constexpr int kSelectionScanDim = 1024;
  // The panel's height and top for its width and the root view's height,
  // given the top of the first right toolbar button.
  static plat::Rect layerPanelFrame(int width, plat::Size root, double firstRightButtonTop, bool onScreen);
  void showLayers() override;
  void showHideLayers() override;
  void showLayerStack() { showHideLayers(); }
  bool layerStackVisible() const override { return layerStackVisible_; }
  bool layerStackViewerAnimating() const { return layerStackViewerAnimating_; }
  const std::shared_ptr<KPLayerStackViewer>& layerStackViewer() const { return layerStackViewer_; }
  const std::shared_ptr<KPLayerOperations>& layerOperations();
  void updateLayerStackView() override;
  void selectCurrentLayerInStackView() override;
  void updateCurrentLayerInStackView() override;
  void lsViewCloseLayerStackViewer() override { showHideLayers(); }
  void lsViewLayerStackWillModify() override;
  void lsViewLayerStackModified() override;
  void lsViewCurrentLayerChanged() override;
  void lsViewLayerStackAddNewPhotoLayer() override;
  void lsViewLayerStackAddNewStockImageLayer() override;
  void lsViewLayerStackAddNewMaskLibLayer() override;
  void lsViewLayerStackAddNewColorLayer() override;
  void lsViewLayerStackAddNewClipboardLayer() override;
  void lsViewLayerStackAddNewEmptyLayer() override;
  void lsViewLayerStackAddNewAdjustmentLayer(uint64_t type) override;
  void lsViewLayerStackEditAdjustmentLayer() override;
  void lsViewLayerStackWillShowMenu() override;
  void lsViewLayerStackWillEditLayer() override;
  void loLayerStackWillModify() override;
  void loLayerStackModified() override;

  // --- selection brush (ViewControllerLayers.cpp)
  void showSelectionTools() override;
  void hideSelectionTools();
  void selectionToolbarCancel() override;
  void selectionToolbarAccept() override;
  void selectionToolbarToogleViewLayer() override { toggleViewStackWithToast(); }
  void selectionUndo() override;
  void selectionRedo() override;
  const std::shared_ptr<KPSelectionBrushView>& selectionView() const { return selectionView_; }
  const std::shared_ptr<KPSelectionToolbar>& selectionToolbar() const { return selectionToolbar_; }
  const std::shared_ptr<KPSelectionBottomBar>& selectionBottomBar() const { return selectionBottomBar_; }

 protected:
  ViewController() = default;
  void viewDidLoad() override;
  void setupViews();

 private:
  plat::Size renderBaseSize() const;
  plat::Size frameSize() const;
  void setViewLayerButtonImage(bool singleLayer);
  void setCornerButtonImage(int mode);
  void installLayerPanelButton();
  void setLayerStackButtonImage(bool shown);
  plat::Rect layerPanelFrameNow(bool onScreen);
  void removeSelectionTools();
  void reloadLayerPanel();
  void refreshLayerPanelCurrentRow();

  std::shared_ptr<plat::ui::View> frozenView_;
  std::shared_ptr<plat::ui::View> topVisualEffectView_;
  std::shared_ptr<plat::ui::View> bottomVisualEffectView_;
  int renderCount_ = 0;
  bool layerStackVisible_ = false;
  bool layerStackViewerAnimating_ = false;
  std::shared_ptr<KPLayerStackViewer> layerStackViewer_;
  std::shared_ptr<KPLayerOperations> layerOperations_;
  std::shared_ptr<KPSelectionBrushView> selectionView_;
  std::shared_ptr<KPSelectionToolbar> selectionToolbar_;
  std::shared_ptr<KPSelectionBottomBar> selectionBottomBar_;
};
