#pragma once

// The base of the classic main screen: what it has whatever page is shown.
// It builds the bars, containers and the ten 40×40 buttons in code, owns the
// five front pages and installs the first, places the buttons per device and
// orientation, rotates the canvas container itself on phones, slides a
// tool's temporary bars in and out, fits the canvas zoom, reloads the
// session folder, flashes a row button and crops the last rendered canvas
// image. The layer visualizer is replaced, never reset (reload, rotation,
// window resize), and the canvas geometry always holds the same one.
// Everything else is a hook the concrete screen fills. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "classic/KPCommonViewController.h"
#include "core/oZAutorotateHandler.h"

namespace plat::ui {
class Button;
class Label;
class View;
}  // namespace plat::ui
class KPFrontPage;
class KPLayerVisualizer;
class KPMetalImage;
class KPMetalImageCropper;
class KPMetalImageView;
class YBBlurButton;
class oZBottomTabViewController;
class oZVirtualScrollView;
class oZZoomAnimator;

class KPMainViewController : public KPCommonViewController, public oZAutorotateHandler {
 public:
  enum PageIndex { kHomePage = 0, kTransformPage, kMaskPage, kFilterPage, kToolsPage, kPageCount };
  static constexpr double kButtonSide = 40;
  static constexpr double kBarSlide = 22;
  static constexpr double kBarDuration = 0.12;
  static constexpr const char* kCrashSectionKey = "crash_section";

  using PageFactory = std::function<std::shared_ptr<KPFrontPage>()>;
  // The page each tab gets; a tab whose page does not exist yet holds the
  // base page (empty view and strip).
  static const std::array<PageFactory, kPageCount>& defaultPageFactories();
  // Replaces the factory of one tab for later setupFrontPages calls.
  void setPageFactory(int index, PageFactory factory);

  // Where setButtonLocationForOrientation puts the buttons (origins) and
  // captions, for one set of inputs.
  struct Metrics {
    bool phone = true;
    plat::Size container;
    plat::Size caption;
    double topMargin = 0;
    double bottomMargin = 0;
    double topBarHeight = 44;
    double bottomBarHeight = 44;
    double bottomStripHeight = 56;
  };
  struct Placement {
    plat::Point corner;
    std::array<plat::Point, 3> left;      // leftButton1..3
    std::array<plat::Point, 3> right;     // rightButton1..3
    std::array<plat::Point, 3> captions;  // rightButton1Label..3
  };
  static Placement buttonPlacement(int64_t orientation, const Metrics& metrics);

  virtual void redrawPageView() {}
  virtual void showHideLayers() {}
  void reloadLastSession();
  virtual void addNewLayer() {}
  std::shared_ptr<plat::ui::View> getExportButton() const override;
  std::shared_ptr<plat::ui::View> getTopToolbar() const override;
  void showCustomTopAndBottomBarCompletion(std::shared_ptr<plat::ui::View> topBar,
                                           std::shared_ptr<plat::ui::View> bottomBar,
                                           std::function<void(bool)> completion);
  void hideCustomTopAndBottomBars(std::function<void(bool)> completion);
  void setToolbarItemsOrientation(int64_t orientation);
  void setButtonLocationForOrientation(int64_t orientation);
  void setupFrontPages();
  // A change of the root view's size (window resize, tablet rotation).
  void viewWillTransitionToSize(plat::Size size) override;
  void changeOrientationTo(int64_t orientation) override;
  void initZoom();
  virtual void showSelectionTools() {}
  virtual void layerStackModified() {}
  virtual void selectionUndo() {}
  virtual void selectionRedo() {}
  void renderOnTarget(const plat::Rect& rect, const std::shared_ptr<KPMetalImage>& target) override;
  virtual void removeAllUI() {}
  void highlightButtonAtIndex(int index);
  virtual void showLayers() {}
  virtual void doReload() {}
  void reloadWillStart();
  void exportPopupClosed() override;

  // --- state
  virtual bool layerStackVisible() const { return false; }
  bool enableContextMenu() const { return enableContextMenu_; }
  virtual void setEnableContextMenu(bool enable) { enableContextMenu_ = enable; }
  bool pauseRender() const { return pauseRender_; }
  void setPauseRender(bool pause) { pauseRender_ = pause; }
  bool rotatePending() const { return rotatePending_; }
  void setRotatePending(bool pending) { rotatePending_ = pending; }
  virtual int currentPage() const { return currentPageIndex_; }
  int currentPageIndex() const { return currentPageIndex_; }
  const std::vector<std::shared_ptr<KPFrontPage>>& frontPages() const { return frontPages_; }
  std::shared_ptr<KPFrontPage> currentFrontPage() const;
  const std::shared_ptr<KPLayerVisualizer>& layerVisualizer() const { return layerVisualizer_; }
  const std::shared_ptr<KPMetalImage>& lastRenderedImage() const { return lastRenderedImage_; }
  const std::shared_ptr<oZZoomAnimator>& zoomAnimator() const { return zoomAnimator_; }

  // --- views
  const std::shared_ptr<oZVirtualScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<plat::ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<KPMetalImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<plat::ui::Button>& cornerButton() const { return cornerButton_; }
  // 0..2 leftButton1..3, 3..5 rightButton1..3.
  std::shared_ptr<YBBlurButton> rowButton(int index) const;
  // A page that shows its undo and redo in the row's first two buttons says
  // so, for the keys that send them.
  void setHistoryButtonRoles() const;
  const std::shared_ptr<plat::ui::Label>& rightButtonLabel(int index) const {
    return rightLabels_.at(static_cast<size_t>(index));
  }
  const std::shared_ptr<plat::ui::Button>& exportButton() const { return exportButton_; }
  const std::shared_ptr<plat::ui::Button>& sendToVideoEditorButton() const {
    return sendToVideoEditorButton_;
  }
  const std::shared_ptr<plat::ui::Button>& importButton() const { return importButton_; }
  const std::shared_ptr<plat::ui::Button>& viewLayerButton() const { return viewLayerButton_; }
  const std::shared_ptr<plat::ui::Button>& layerStackButton() const { return layerStackButton_; }
  const std::shared_ptr<plat::ui::Button>& browserButton() const { return browserButton_; }
  const std::shared_ptr<plat::ui::View>& topToolbarView() const { return topToolbarView_; }
  const std::shared_ptr<plat::ui::View>& bottomContainer() const { return bottomContainer_; }
  const std::shared_ptr<plat::ui::View>& tabBarContainer() const { return tabBarContainer_; }
  const std::shared_ptr<plat::ui::View>& topBarContainer() const { return topBarContainer_; }
  const std::shared_ptr<plat::ui::View>& pageToolContainer() const { return pageToolContainer_; }
  const std::shared_ptr<plat::ui::View>& topAnimatingContainer() const { return topAnimatingContainer_; }
  const std::shared_ptr<oZBottomTabViewController>& tabBar() const { return tabBar_; }
  const std::shared_ptr<plat::ui::View>& tmpTopBar() const { return tmpTopBar_; }
  const std::shared_ptr<plat::ui::View>& tmpBottomBar() const { return tmpBottomBar_; }

 protected:
  KPMainViewController();
  ~KPMainViewController() override;
  void loadView() override;

  // A new visualizer on this controller and on the canvas geometry.
  void installNewVisualizer();
  void installPageViews(const std::shared_ptr<KPFrontPage>& page);
  void removePageViews(const std::shared_ptr<KPFrontPage>& page);
  void setCurrentPageIndex(int index);
  // Drops the visualizer, hides the canvas and page view, then makes a new
  // visualizer and zoom for the new size and fades them back in.
  void rebuildCanvasForSize(plat::Size size);
  // Puts a side panel that is on screen back at its place for the view's
  // present size.
  virtual void placeLayerPanel() {}
  // Last step of a size transition: views back, interface unfrozen.
  void fadeCanvasBackIn();

  bool enableContextMenu_ = true;
  bool pauseRender_ = false;
  bool rotatePending_ = false;
  std::shared_ptr<oZVirtualScrollView> scrollView_;
  std::shared_ptr<plat::ui::View> containerView_;
  std::shared_ptr<KPMetalImageView> imageView_;
  std::shared_ptr<plat::ui::Button> cornerButton_;
  std::array<std::shared_ptr<YBBlurButton>, 3> rightButtons_;
  std::array<std::shared_ptr<YBBlurButton>, 3> leftButtons_;
  std::array<std::shared_ptr<plat::ui::Label>, 3> rightLabels_;
  std::shared_ptr<plat::ui::Button> exportButton_;
  std::shared_ptr<plat::ui::Button> sendToVideoEditorButton_;
  std::shared_ptr<plat::ui::Button> importButton_;
  std::shared_ptr<plat::ui::View> topToolbarView_;
  std::vector<std::shared_ptr<KPFrontPage>> frontPages_;
  std::shared_ptr<plat::ui::View> tmpTopBar_;
  std::shared_ptr<plat::ui::View> tmpBottomBar_;
  std::shared_ptr<oZZoomAnimator> zoomAnimator_;
  int currentPageIndex_ = 0;
  std::shared_ptr<KPLayerVisualizer> layerVisualizer_;
  std::shared_ptr<KPMetalImage> lastRenderedImage_;
  std::shared_ptr<plat::ui::View> bottomContainer_;
  std::shared_ptr<plat::ui::View> tabBarContainer_;
  std::shared_ptr<plat::ui::View> topBarContainer_;
  std::shared_ptr<plat::ui::View> pageToolContainer_;
  std::shared_ptr<plat::ui::Button> viewLayerButton_;
  std::shared_ptr<plat::ui::Button> layerStackButton_;
  std::shared_ptr<oZBottomTabViewController> tabBar_;
  std::shared_ptr<plat::ui::View> topAnimatingContainer_;
  std::shared_ptr<plat::ui::Button> browserButton_;

 private:
  void layoutRootView();
  void followRootSize();

  std::unique_ptr<KPMetalImageCropper> imageCropper_;
  std::array<PageFactory, kPageCount> pageFactories_;
  plat::Size lastRootSize_;
};
