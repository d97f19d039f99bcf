#pragma once

// The classic editor's root screen: the canvas (a gesture layer over the GPU
// canvas view), the layer visualizer, the five pages behind the tab bar, and
// rendering on demand. It renders on a tick only when a render was asked for,
// a zoom animation runs or zoom states wait in the canvas geometry's queue,
// and never while rendering is paused. Gesture steps smaller than 0.002 in
// zoom and 1 point in offset neither queue a state nor ask for a render; the
// end of a gesture always does. An animated zoom runs 0.2 s on the main run
// loop's clock with the interface frozen. Main thread only.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classic/KPMainViewController.h"
#include "classic/layers/KPLayerAddingHost.h"
#include "classic/layers/KPLayerOperationDelegate.h"
#include "classic/oZBottomTabBarDelegate.h"
#include "core/KPRenderLoop.h"
#include "document/KPSessionPhotoBrowserDelegate.h"
#include "document/oZBlendInfo.h"
#include "features/KPSelectionToolbarDelegate.h"
#include "io/export/KPExportViewControllerDelegate.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "screens/KPAboutViewControllerDelegate.h"
#include "screens/KPOnbordingDelegate.h"
#include "uikit/oZVirtualScrollViewDelegate.h"

class KPAboutWrapper;
class KPAboutWrapper_iPad;
class KPOnboardingViewController;
class KPAddLayerMenu;
class KPExportViewController;
class KPLayer;
class KPLayerOperations;
class KPPhotoBrowserViewController;
class KPSessionViewController;
class oZAppCoverView;
class oZImage;
class oZMaskLibrary;
namespace plat {
class Timer;
namespace ui {
class Button;
class ImageView;
class Menu;
class TargetedPreview;
}  // namespace ui
}  // namespace plat
class KPLayerStackViewer;
class KPSelectionBottomBar;
class KPSelectionBrushView;
class KPSelectionToolbar;

class ViewController : public KPMainViewController,
                       public oZVirtualScrollViewDelegate,
                       public oZBottomTabBarDelegate,
                       public KPRenderLoop,
                       public KPLayerAddingHost,
                       public KPLayerOperationDelegate,
                       public KPSelectionToolbarDelegate,
                       public KPSessionPhotoBrowserDelegate,
                       public KPExportViewControllerDelegate,
                       public plat::ui::MailComposeViewControllerDelegate,
                       public plat::ui::DropInteractionDelegate,
                       public plat::ui::ContextMenuInteractionDelegate,
                       public plat::ui::ViewControllerTransitioningDelegate,
                       public KPAboutViewControllerDelegate,
                       public KPOnbordingDelegate {
 public:
  static constexpr double kZoomAnimationDuration = 0.2;
  static constexpr int kViewMaskModes = 6;
  static constexpr const char* kCrashLayersKey = "crash_layers";

  // The single-layer view's colour mode images, by mode.
  static const char* viewMaskImageName(int mode);

  void redrawPageView() override;
  int currentPage() const override { return currentPageIndex_; }

  // --- render loop
  void runRenderLoop() override;
  bool compositesCanvas() const override { return true; }
  void runRenderStep();
  void saveStartMaskIfModified();
  bool animateZoomIfRequired();
  void makePageViewVisible();
  // Render steps that drew (for the on-demand checks), and the main run
  // loop's time at the last.
  int renderCount() const { return renderCount_; }
  double lastRenderTime() const { return lastRenderTime_; }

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
  void placeLayerPanel() override;
  void showLayerStack() { showHideLayers(); }
  bool layerStackVisible() const override { return layerStackVisible_; }
  bool layerStackViewerAnimating() const { return layerStackViewerAnimating_; }
  const std::shared_ptr<KPLayerStackViewer>& layerStackViewer() const { return layerStackViewer_; }
  const std::shared_ptr<KPLayerOperations>& layerOperations();
  void updateLayerStackView() override;
  void stepTakenBack() override;
  void selectCurrentLayerInStackView() override;
  void updateCurrentLayerInStackView() override;
  void lsViewCloseLayerStackViewer() override { showHideLayers(); }
  void lsViewLayerStackWillModify() override;
  void lsViewLayerStackModified() override;
  void lsViewCurrentLayerChanged() override;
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

  // --- adding layers (ViewControllerAdding.cpp)
  static constexpr double kLoadDelay = 0.1;
  static constexpr double kPermissionPoll = 0.1;
  static constexpr double kFadeIn = 0.3;
  static constexpr float kPreviewSide = 512;
  enum PermissionReason { kReasonNewSession = 0, kReasonNewLayer = 1, kReasonSave = 2 };
  void addNewLayer() override;
  void addPhotoLayer() override;
  void addEmptyLayer() override;
  void addAdjustmentLayer(uint64_t type) override;
  void adjustEditorClosed();
  // Photos only once the library may be read (asked for, or explained).
  void launchPickerForNewLayer(uint64_t source) override;
  void launchNewPhotoBrowserForAddLayer(uint64_t firstSource);
  void requestPermissionToAccessPhotos();
  void photoAddTimer();
  // Runs `granted` when the photo library may be used; otherwise asks for the
  // permission (polled) or explains its refusal.
  void withPhotoLibraryAccess(const std::function<void(ViewController&)>& granted);
  void showNoPhotoPermission();
  // What follows a permission answer, and the "Okay" of an image that could
  // not be loaded.
  void continueAfterPermission();
  void reopenAfterUnableToLoad();
  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserMaskAtIndex(int32_t index) override;
  void photoBrowserCancelled() override;
  void photoBrowserWillCancel() override;
  // The common step: the pixels become the new current layer, written with
  // the stack and recorded as one action; whether it was (see addPixelsAsLayer).
  bool addLayerWithPixelsAndConvertToNonPremultiplied(oZImage& pixels, bool convert);
  static oZBlendInfo computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(plat::Size size,
                                                                           const oZBlendInfo& old,
                                                                           plat::Rect crop);
  void handleImageUnableToLoad();
  void doAddEmptylayer();
  bool dropInteractionCanHandleSession(plat::ui::DropInteraction&,
                                       const plat::ui::DropSession& session) override;
  plat::ui::DropOperation dropInteractionSessionDidUpdate(plat::ui::DropInteraction&,
                                                          const plat::ui::DropSession&) override;
  void dropInteractionPerformDrop(plat::ui::DropInteraction&, const plat::ui::DropSession& session) override;
  void handleDroppedImage(const plat::graphics::Image& image);
  void setupContextMenu();
  void setEnableContextMenu(bool enable) override;
  std::shared_ptr<plat::ui::ContextMenuConfiguration> contextMenuInteractionConfigurationForMenuAtLocation(
      plat::ui::ContextMenuInteraction& interaction, plat::Point location) override;
  std::shared_ptr<plat::ui::TargetedPreview>
  contextMenuInteractionPreviewForHighlightingMenuWithConfiguration(
      plat::ui::ContextMenuInteraction& interaction, plat::ui::ContextMenuConfiguration&) override;
  // `position` in the root view.
  std::shared_ptr<plat::ui::Menu> makeContextMenuForPosition(plat::Point position);

  bool isAddingLayer() const { return isAddingLayer_; }
  int photoPermission() const { return photoPermission_; }
  int photoPermissionReason() const { return photoPermissionReason_; }
  void setPhotoPermissionReason(int reason) { photoPermissionReason_ = reason; }
  const std::shared_ptr<KPPhotoBrowserViewController>& photoBrowserController() const {
    return mPhotoBrowserController;
  }
  const std::shared_ptr<plat::ui::ContextMenuInteraction>& contextInteraction() const {
    return contextInteraction_;
  }

  // --- opening sessions (ViewControllerSessions.cpp)
  static constexpr double kStartUpDelay = 0.1;
  static constexpr const char* kProjectJSONFormat = "KPProject_{}.vjt";
  // Whether loading the view schedules the start-up decision; the launcher
  // sets it for the screen it presents at start.
  void setRunsStartUp(bool runs) { runsStartUp_ = runs; }
  void openBrowserOrLastSession();
  void openBrowser() override;
  void launchNewPhotoBrowserForNewSession();
  // The session browser slides in from the right and leaves to the right.
  std::shared_ptr<plat::ui::ViewControllerAnimatedTransitioning>
  animationControllerForPresentedControllerPresentingControllerSourceController(
      plat::ui::ViewController&, plat::ui::ViewController&, plat::ui::ViewController&) override;
  std::shared_ptr<plat::ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      plat::ui::ViewController&) override;
  void photoBrowserLoadCurrentSession() override;
  void photoBrowserCurrentSessionDeleted() override;
  void photoBrowserWillStartNewSession() override;
  void doReload() override;
  void settings();
  void settingsiPad();
  void showOnboarding();
  void onboardingDone() override;
  const std::shared_ptr<KPOnboardingViewController>& onboardingViewController() const {
    return onboardingViewControler_;
  }
  void aboutViewControllerClosed() override;
  void aboutViewControllerRemovedAllSessions() override { photoBrowserCurrentSessionDeleted(); }
  void aboutViewControllerSamplesInstalled() override {}
  const std::shared_ptr<KPAboutWrapper>& aboutViewController() const { return mAboutViewController; }
  void sendToVideoEditor();
  static void cleanupFiles();
  // A new project JSON file in the temporary folder; nothing with no layers
  // or when it cannot be written.
  static std::optional<std::filesystem::path> createProjectJSONFile();
  const std::shared_ptr<KPSessionViewController>& sessionsViewController() const {
    return mSessionsViewController;
  }

  // --- export (ViewControllerExport.cpp)
  static constexpr double kMaskSaveDelay = 0.1;
  // The toolbar's export button: the dialog over the current layer's stack,
  // or "Nothing to export" without a current layer.
  void exportAction();
  void exportDialogCameraRoll(bool currentLayer) override;
  void exportDialogShare(bool currentLayer) override;
  void exportDialogOpenWith(bool currentLayer) override;
  void exportDialogExportPSD() override;
  void exportDialogExportProject() override;
  void exportDialogMaskLibrary() override;
  void exportDialogClosed() override;
  // Offers the package file in a new mail; the file is deleted once the
  // composer shows (the attachment is then in memory).
  void emailFile(const std::filesystem::path& file);
  void mailComposeControllerDidFinishWithResultError(plat::ui::MailComposeViewController& controller,
                                                     plat::ui::MailComposeResult result,
                                                     const std::string& error) override;
  // The open dialog; the camera-roll outcome keeps it until the next opening.
  const std::shared_ptr<KPExportViewController>& exportViewController() const {
    return mExportViewController;
  }
  const oZMaskLibrary* maskLibrary() const { return maskLibrary_.get(); }

  const std::shared_ptr<KPSelectionBrushView>& selectionView() const { return selectionView_; }
  const std::shared_ptr<KPSelectionToolbar>& selectionToolbar() const { return selectionToolbar_; }
  const std::shared_ptr<KPSelectionBottomBar>& selectionBottomBar() const { return selectionBottomBar_; }

 protected:
  ViewController() = default;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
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
  std::shared_ptr<ViewController> self();
  // Adding: the steps the pickers share.
  void resetForNewSession(bool unsetSession);
  // Covers with "Loading..." and runs the step 0.1 s later (runAfterCover).
  void runCovered(std::function<void(ViewController&)> step);
  void hideCanvasWhenEmpty();
  void finishAdding(bool fromPicker);
  // False (and the screen restored) when the pixels are missing or the
  // stack is full.
  bool addPickedPixels(const std::shared_ptr<oZImage>& pixels, bool convert);
  // The button calls `action` on this screen while it lives.
  void addButtonAction(plat::ui::Button& button, void (ViewController::*action)());
  void updateVisualizerForNewLayer() override;

  std::shared_ptr<plat::ui::View> frozenView_;
  std::shared_ptr<plat::ui::View> topVisualEffectView_;
  std::shared_ptr<plat::ui::View> bottomVisualEffectView_;
  int renderCount_ = 0;
  double lastRenderTime_ = 0;
  // A reopened session's cover, held until its first frame is drawn.
  std::weak_ptr<oZAppCoverView> coverUntilFirstFrame_;
  bool layerStackVisible_ = false;
  bool layerStackViewerAnimating_ = false;
  std::shared_ptr<KPLayerStackViewer> layerStackViewer_;
  std::shared_ptr<KPLayerOperations> layerOperations_;
  std::shared_ptr<KPSelectionBrushView> selectionView_;
  std::shared_ptr<KPSelectionToolbar> selectionToolbar_;
  std::shared_ptr<KPSelectionBottomBar> selectionBottomBar_;
  std::shared_ptr<KPPhotoBrowserViewController> mPhotoBrowserController;
  std::shared_ptr<plat::Timer> mPhotoPermissionTimer;
  std::shared_ptr<KPSessionViewController> mSessionsViewController;
  std::shared_ptr<KPAboutWrapper> mAboutViewController;
  std::shared_ptr<KPOnboardingViewController> onboardingViewControler_;
  std::shared_ptr<KPAboutWrapper_iPad> mAboutViewControlleriPad;
  std::shared_ptr<plat::ui::ContextMenuInteraction> contextInteraction_;
  std::shared_ptr<plat::ui::ImageView> contextPreview_;
  std::shared_ptr<oZImage> contextImage_;
  std::shared_ptr<plat::ui::DropInteraction> dropInteraction_;
  bool isAddingLayer_ = false;
  // Written by the photo library's answer, read by the main-thread poll.
  std::atomic<int> photoPermission_{-1};
  int photoPermissionReason_ = kReasonNewLayer;
  bool runsStartUp_ = false;
  std::shared_ptr<KPExportViewController> mExportViewController;
  std::shared_ptr<oZMaskLibrary> maskLibrary_;
};
