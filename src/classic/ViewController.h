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
#include "classic/oZBottomTabBarDelegate.h"
#include "core/KPRenderLoop.h"
#include "uikit/oZVirtualScrollViewDelegate.h"

class ViewController : public KPMainViewController,
                       public oZVirtualScrollViewDelegate,
                       public oZBottomTabBarDelegate,
                       public KPRenderLoop {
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

 protected:
  ViewController() = default;
  void viewDidLoad() override;
  void setupViews();

 private:
  plat::Size renderBaseSize() const;
  plat::Size frameSize() const;
  void setViewLayerButtonImage(bool singleLayer);
  void setCornerButtonImage(int mode);

  std::shared_ptr<plat::ui::View> frozenView_;
  std::shared_ptr<plat::ui::View> topVisualEffectView_;
  std::shared_ptr<plat::ui::View> bottomVisualEffectView_;
  int renderCount_ = 0;
};
