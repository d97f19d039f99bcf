#pragma once

// The Kova interface's main screen, presented full screen by the launcher.
// It owns the canvas views, the context buttons around the canvas and three
// stacks: screen layers (a top toolbar, an overlay over the canvas and a
// bottom bar pushed and popped together), context-button sets (the shown
// set's delegate gets the button events) and edit sections (the current
// one gets the hooks of KPEditSection). Its first layout pass builds the
// canvas views and pushes the root button set and the tool section with its
// screen layer; 0.1 s after loading it starts the route to the session
// screen, through the photo library's permission when that is undecided.
//
// Chrome animations last 0.2 s (zero-length when not animated; completions
// still run). animatingCount gates the taps on the screen's own button
// sets, isUILayerAnimating the section toggles. Sections other than the
// tool section come from a factory table by type; a toggle of a type that
// has none is logged and changes nothing. Main thread only.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adjust/KPLayerAdjustEditorDelegate.h"
#include "classic/KPCommonViewController.h"
#include "classic/layers/KPLayerAddingHost.h"
#include "classic/layers/KPLayerOperationDelegate.h"
#include "core/Atomic.h"
#include "core/KPRenderLoop.h"
#include "core/oZAutorotateHandler.h"
#include "document/KPSessionPhotoBrowserDelegate.h"
#include "io/export/KPExportViewControllerDelegate.h"
#include "kova/main/KPContextButtonDelegate.h"
#include "kova/main/KPContextButtonSet.h"
#include "kova/main/KPEditSectionDelegate.h"
#include "kova/main/KPMainToolbarDelegate.h"
#include "kova/main/KPPhotoPermissionReason.h"
#include "kova/main/KPScreenUILayer.h"
#include "kova/main/KPSectionType.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "screens/KPOnbordingDelegate.h"
#include "uikit/oZVirtualScrollViewDelegate.h"

class KPAddLayerMenu;
class KPEditSection;
class KPExportViewController;
class KPLayer;
class KPLayerOperations;
class KPLayerStackViewer;
class KPLayerVisualizer;
class KPMainToolbar;
class KPMetalImage;
class KPMetalImageCropper;
class KPMetalImageView;
class KPOnboardingViewController;
class KPPhotoBrowserViewController;
class KPSessionViewController;
class LeftToRightTransition;
class RightToLeftTransition;
class oZImage;
class oZMaskLibrary;
class oZVirtualScrollView;
class oZZoomAnimator;
namespace plat {
class Timer;
namespace photos {
enum class AuthorizationStatus;
}
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class Menu;
class View;
}  // namespace ui
}  // namespace plat

class KPKovaViewController : public KPCommonViewController,
                             public KPRenderLoop,
                             public oZAutorotateHandler,
                             public oZVirtualScrollViewDelegate,
                             public KPSessionPhotoBrowserDelegate,
                             public KPContextButtonDelegate,
                             public KPEditSectionDelegate,
                             public KPLayerAddingHost,
                             public KPMainToolbarDelegate,
                             public KPLayerAdjustEditorDelegate,
                             public KPExportViewControllerDelegate,
                             public KPLayerOperationDelegate,
                             public plat::ui::ContextMenuInteractionDelegate,
                             public plat::ui::DropInteractionDelegate,
                             public plat::ui::ViewControllerTransitioningDelegate,
                             public KPOnbordingDelegate {
 public:
  static constexpr int64_t rootContextButtonSetID = 0;
  static constexpr int64_t transformContextButtonSetID = 1;
  static constexpr int64_t maskContextButtonSetID = 2;
  static constexpr int64_t filterContextButtonSetID = 200;
  static constexpr double kChromeDuration = 0.2;
  static constexpr double kChromeDrop = 22;
  static constexpr double kStartUpDelay = 0.1;
  static constexpr double kPermissionPoll = 0.1;
  static constexpr double kCanvasFadeDelay = 2.0;
  static constexpr double kCanvasFadeDuration = 1.0;
  static constexpr double kZoomAnimationDuration = 0.2;
  static constexpr double kLoadDelay = 0.1;
  static constexpr double kFadeIn = 0.3;
  static constexpr double kRotationDuration = 0.3;
  static constexpr double kPanelRefreshDelay = 0.2;
  static constexpr int kViewMaskModes = 6;
  static constexpr double kButtonSide = 40;
  static constexpr const char* kSampleImageName = "sampleSquareImage.jpg";

  // Makes the section of a type for the screen; filled in by the sections.
  using SectionFactory =
      std::function<std::shared_ptr<KPEditSection>(const std::shared_ptr<KPKovaViewController>&)>;
  static void setSectionFactory(KPSectionType type, SectionFactory factory);
  static void resetSectionFactories();

  ~KPKovaViewController() override;

  // A preview instance (set before the view loads): no start-up, no
  // registrations, the sample image over the canvas.
  bool isDummy() const { return isDummy_; }
  void setIsDummy(bool dummy) { isDummy_ = dummy; }

  // --- canvas and chrome
  virtual std::shared_ptr<KPMetalImageView> imageView() const { return imageView_; }
  virtual std::shared_ptr<oZVirtualScrollView> scrollView() const { return scrollView_; }
  const std::shared_ptr<KPLayerVisualizer>& layerVisualizer() const { return layerVisualizer_; }
  virtual bool enableContextMenu() const { return enableContextMenuInternal_; }
  virtual void setEnableContextMenu(bool enable);
  const std::shared_ptr<plat::ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<plat::ui::View>& topBarContainer() const { return topBarContainer_; }
  const std::shared_ptr<plat::ui::View>& topToolbarView() const { return topToolbarView_; }
  const std::shared_ptr<plat::ui::View>& bottomContainer() const { return bottomContainer_; }
  const std::shared_ptr<plat::ui::View>& topAnimatingContainer() const { return topAnimatingContainer_; }
  // Index 0 to 5: left buttons 1 to 3, right buttons 1 to 3.
  std::shared_ptr<plat::ui::Button> contextButton(size_t index) const;
  const std::shared_ptr<plat::ui::Button>& acceptButton() const { return acceptButton_; }
  const std::shared_ptr<plat::ui::Button>& cornerButton() const { return cornerButton_; }
  const std::shared_ptr<plat::ui::Button>& addLayerButton() const { return addLayerButton_; }
  const std::shared_ptr<plat::ui::Label>& addLayerLabel() const { return addLayerLabel_; }
  const std::shared_ptr<plat::ui::Label>& rightButton2Label() const { return rightButton2Label_; }
  const std::shared_ptr<plat::ui::Label>& rightButton3Label() const { return rightButton3Label_; }
  const std::shared_ptr<plat::ui::ImageView>& sampleImageView() const { return sampleImageView_; }
  static plat::graphics::Color contextButtonColor();
  // White text with a black outline, for every caption of the screen.
  static plat::graphics::TextAttributes labelAttributes();
  // A caption in labelAttributes, centred.
  static plat::graphics::AttributedString caption(const std::string& text);
  static const char* viewMaskImageName(int mode);

  // --- stacks
  const std::vector<KPScreenUILayer>& pushedUILayers() const { return pushedUILayers_; }
  const std::vector<KPContextButtonSet>& pushedContextButtons() const { return pushedContextButtons_; }
  const std::vector<std::shared_ptr<KPEditSection>>& pushedSections() const { return pushedSections_; }
  std::shared_ptr<KPEditSection> currentSection() const { return currentSection_.get(); }
  std::shared_ptr<KPContextButtonDelegate> contextButonDelegate() const {
    return contextButonDelegate_.lock();
  }
  int64_t animatingCount() const { return animatingCount_.get(); }
  bool isUILayerAnimating() const { return isUILayerAnimating_.get(); }
  bool pauseRender() const { return pauseRender_.get(); }
  void setPauseRender(bool pause) { pauseRender_.set(pause); }

  virtual void pushUILayerAnimatedCompletion(KPScreenUILayer layer, bool animated,
                                             std::function<void()> completion);
  // Nothing happens, and the completion is dropped, when no layer is pushed.
  virtual void popUILayerAnimatedCompletion(bool animated, std::function<void()> completion);
  virtual void pushContextButtonsAnimated(KPContextButtonSet set, bool animated);
  virtual void popContextButtonsAnimated(bool animated);
  // Shows a set without touching the stack or the receiver of the events.
  void setContextButtonsAnimated(const KPContextButtonSet& set, bool animated);
  void showAcceptButton(bool show);
  // 0 to 2 left 1 to 3, 3 accept, 4 to 6 right 1 to 3: a green disc flashes
  // over the button.
  void highlightContextButton(int64_t button);
  void toggleTransformSection();
  void toggleMaskSection();
  void toggleFilterSection();
  void openTransformSection();
  void openMaskSection();
  void undo();
  void redo();
  void setViewLayerButtonEnabled(bool enabled);
  // The actions of the context buttons' and the accept button's press,
  // release inside and release outside.
  void contextButtonPressed(plat::ui::Control& sender);
  void contextButtonReleasedInside(plat::ui::Control& sender);
  void contextButtonReleasedOutside(plat::ui::Control& sender);
  // Before and after the layer operations change the stack: the panel and
  // the section are told; afterwards the stack is written.
  void loLayerStackWillModify() override;
  void loLayerStackModified() override;

  // --- the screen's own button sets
  void contextButtonTapped(int64_t index, int64_t setID) override;
  void contextButtonTouchedDown(int64_t, int64_t) override {}
  void contextButtonReleasedOutside(int64_t, int64_t) override {}
  void acceptButtonTapped(int64_t setID) override;
  void sectionFinished(KPEditSection& section) override;

  // --- start-up and permission
  void showOnboarding();
  // Nothing happens when no first-run pages are shown.
  void onboardingDone() override;
  const std::shared_ptr<KPOnboardingViewController>& onboardingViewController() const {
    return onboardingViewController_;
  }
  void openBrowserOrLastSession();
  void openBrowser() override;
  void presentSessionScreen();
  void requestPermissionToAccessPhotos();
  void handleAuthorizationStatus(plat::photos::AuthorizationStatus status);
  void photoPermissionTimerFired();
  void showNoPhotoPermission();
  void openSettingsAndContinue();
  void continueAfterPermission();
  void continueAddPhoto(plat::photos::AuthorizationStatus status);
  void openPhotoBrowserForNewLayer();
  static void removeOpenInFile();
  bool isAddingLayer() const { return isAddingLayer_.get(); }
  void setIsAddingLayer(bool adding) { isAddingLayer_.set(adding); }
  KPPhotoPermissionReason photoPermissionReason() const { return photoPermissionReason_; }
  void setPhotoPermissionReason(KPPhotoPermissionReason reason) { photoPermissionReason_ = reason; }
  int photoPermission() const { return *photoPermission_; }
  const std::shared_ptr<plat::Timer>& photoPermissionTimer() const { return photoPermissionTimer_; }
  const std::shared_ptr<KPSessionViewController>& sessionVC() const { return sessionVC_; }
  const std::shared_ptr<KPPhotoBrowserViewController>& photoBrowserController() const {
    return photoBrowserController_;
  }

  // --- layout
  void cycleLayerViewColor();
  // The height of a bar area; a view anchored to the bottom keeps its
  // bottom edge.
  static void setHeightConstraint(plat::ui::View& view, double height);

  // --- rendering (KPKovaViewControllerCanvas.cpp). A tick renders only
  // for a render request, a running zoom animation or queued zoom states,
  // never while paused, and clears the request first.
  void runRenderLoop() override;
  bool compositesCanvas() const override { return true; }
  // One render step; an empty stack keeps the picture.
  void renderCanvas();
  // One step of the running zoom animation; false when none runs.
  bool stepZoomAnimation();
  void zoomAnimationFinished();
  // The zoom fitted to the content and queued; nothing without a current layer.
  void resetZoomToFit();
  void resetZoomForCurrentLayer() override;
  void toggleViewStack() override;
  void renderOnTarget(const plat::Rect& rect, const std::shared_ptr<KPMetalImage>& target) override;
  const std::shared_ptr<KPMetalImage>& lastRenderedImage() const { return lastRenderedImage_; }
  const std::shared_ptr<oZZoomAnimator>& zoomAnimator() const { return zoomAnimator_; }
  // Render steps that reached the compositor, for tests.
  int64_t renderCount() const { return renderCount_; }

  // --- the canvas's gesture layer
  void zoomChanged(oZVirtualScrollView& view) override;
  void zoomChanging(oZVirtualScrollView& view) override;
  bool shouldDoubleTapZoom(oZVirtualScrollView& view) override;
  void animateZoomFromZoomScaleAndFromContentOffsetToZoomScaleToContentOffset(
      oZVirtualScrollView& view, float fromZoomScale, plat::Point fromContentOffset, float toZoomScale,
      plat::Point toContentOffset) override;

  // --- project loading (KPKovaViewControllerLoading.cpp)
  // Drops an open project and one non-tool section, covers the app and
  // reads the session 0.1 s later.
  void loadCurrentSession();
  void loadSessionContents();

  // --- rotation (KPKovaViewControllerRotation.cpp)
  void changeOrientationTo(int64_t orientation) override;
  void viewWillTransitionToSize(plat::Size size) override;
  // The places of the context controls for a device orientation.
  void layoutContextButtons(int64_t orientation);
  bool isRotatePending() const { return isRotatePending_; }

  // --- the layer panel (KPKovaViewControllerLayerPanel.cpp)
  void toggleLayerStackViewer();
  void refreshLayerStackViewerSoon();
  void updateLayerStackView() override;
  void selectCurrentLayerInStackView() override;
  void updateCurrentLayerInStackView() override;
  // The panel's height for thumbnails of side m (panel width - 6), a top
  // bar T high and the context-button row starting at y1.
  static double layerStackViewerHeight(double m, double topBar, double buttonRowTop);
  // The panel's y in a view H high with bottom bar and strip B and S.
  static double layerStackViewerY(double viewHeight, double bottomBar, double bottomStrip, double topBar,
                                  double panelHeight);
  const std::shared_ptr<KPLayerStackViewer>& layerStackViewer() const { return layerStackViewer_; }
  bool layerStackViewerAnimating() const { return layerStackViewerAnimating_; }
  bool layerStackVisible() const { return layerStackVisible_; }
  void lsViewCloseLayerStackViewer() override;
  void lsViewLayerStackWillModify() override;
  void lsViewLayerStackModified() override;
  void lsViewCurrentLayerChanged() override;
  void lsViewLayerStackAddNewAdjustmentLayer(uint64_t type) override;
  void lsViewLayerStackEditAdjustmentLayer() override;
  void lsViewLayerStackWillShowMenu() override;
  void lsViewLayerStackWillEditLayer() override;
  void adjustEditorClosed() override {}

  // --- adding layers (KPKovaViewControllerAdding.cpp). Every new layer
  // passes the layer limit and then addLayerPixelsConvertToNonPremultiplied.
  static constexpr double kDeferral = 0.1;
  void addLayerFromButton();
  void addPhotoLayer() override;
  // A transparent grey layer of the canvas size; refused without a canvas.
  void addEmptyLayer() override;
  void addAdjustmentLayer(uint64_t type) override;
  // Opens the picker directly; addPhotoLayer asks for the permission first.
  void launchPickerForNewLayer(uint64_t source) override;
  // A dropped or handed-over image, whole, as a new layer.
  void addImageLayer(const plat::graphics::Image& image);
  // The one step that makes and records a layer, then the canvas check.
  std::shared_ptr<KPLayer> addLayerPixelsConvertToNonPremultiplied(oZImage& pixels, bool convert);
  void checkCanvasSizeFor(const std::shared_ptr<KPLayer>& layer);
  void resizeCanvasTo(double width, double height);

  // --- export (KPKovaViewControllerExport.cpp)
  const std::shared_ptr<KPExportViewController>& exportViewController() const {
    return exportViewController_;
  }
  const std::shared_ptr<oZMaskLibrary>& maskLibrary() const { return maskLibrary_; }
  void exportDialogCameraRoll(bool currentLayer) override;
  void exportDialogShare(bool currentLayer) override;
  void exportDialogOpenWith(bool currentLayer) override;
  void exportDialogExportPSD() override;
  void exportDialogExportProject() override;
  void exportDialogMaskLibrary() override;
  void exportDialogClosed() override;

  // --- the canvas's context menu and drops (KPKovaViewControllerMenu.cpp)
  void setupContextMenu();
  const std::shared_ptr<KPLayerOperations>& layerOperations() const { return layerOperations_; }
  const std::shared_ptr<plat::ui::ContextMenuInteraction>& contextInteraction() const {
    return contextInteraction_;
  }
  const std::shared_ptr<plat::ui::ImageView>& contextPreview() const { return contextPreview_; }
  std::shared_ptr<plat::ui::ContextMenuConfiguration> contextMenuInteractionConfigurationForMenuAtLocation(
      plat::ui::ContextMenuInteraction& interaction, plat::Point location) override;
  std::shared_ptr<plat::ui::TargetedPreview>
  contextMenuInteractionPreviewForHighlightingMenuWithConfiguration(
      plat::ui::ContextMenuInteraction& interaction, plat::ui::ContextMenuConfiguration&) override;
  // The menu "Current Layer" for a press at `location` (in the screen's
  // view); none off the canvas or without a current layer.
  std::shared_ptr<plat::ui::Menu> makeContextMenuAtLocation(plat::Point location);
  bool dropInteractionCanHandleSession(plat::ui::DropInteraction&,
                                       const plat::ui::DropSession& session) override;
  plat::ui::DropOperation dropInteractionSessionDidUpdate(plat::ui::DropInteraction&,
                                                          const plat::ui::DropSession&) override;
  void dropInteractionPerformDrop(plat::ui::DropInteraction&, const plat::ui::DropSession& session) override;

  // --- the top toolbar
  const std::shared_ptr<KPMainToolbar>& mainToolbar() const { return mainToolbar_; }
  void mainToolbarHome() override;
  void mainToolbarToggleViewOnlyLayer() override;
  void mainToolbarToggleLayerStack() override;
  void mainToolbarExport() override;
  void mainToolbarSendToVideoEditor() override;
  // The share sheets and the open-in menu point at the toolbar's export button.
  std::shared_ptr<plat::ui::View> getExportButton() const override;
  std::shared_ptr<plat::ui::View> getTopToolbar() const override;

  // --- the session screen and the picker
  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserMaskAtIndex(int32_t index) override;
  void photoBrowserCancelled() override;
  void photoBrowserWillCancel() override;
  void photoBrowserLoadCurrentSession() override;
  void photoBrowserCurrentSessionDeleted() override;
  void photoBrowserWillStartNewSession() override;
  std::shared_ptr<plat::ui::ViewControllerAnimatedTransitioning>
  animationControllerForPresentedControllerPresentingControllerSourceController(
      plat::ui::ViewController&, plat::ui::ViewController&, plat::ui::ViewController&) override;
  std::shared_ptr<plat::ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      plat::ui::ViewController&) override;

 protected:
  KPKovaViewController();
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  virtual void viewDidLayoutSubviews();

 private:
  static std::map<KPSectionType, SectionFactory>& sectionFactories();
  std::shared_ptr<KPKovaViewController> self();
  std::weak_ptr<KPKovaViewController> weakSelf();
  // Layout.
  void makeOutlets(plat::Size screen);
  void setupViews();
  void setupButtons();
  static void styleContextButton(plat::ui::Button& button);
  void refreshAfterPendingRotation();
  void pushRootSection();
  void showSampleImage();
  void wireContextButtons();
  // Stacks.
  void applyContextButtonsAnimated(const KPContextButtonSet& set, bool animated);
  void animateChrome(bool animated, const std::function<void()>& animations, std::function<void()> done);
  void fadeLayerStackViewer(double alpha);
  std::optional<size_t> contextButtonIndex(const plat::ui::Control& sender) const;
  KPContextButtonSet sectionButtonSet(KPSectionType type, const std::shared_ptr<KPEditSection>& section);
  void openSection(KPSectionType type);
  void toggleSection(KPSectionType type);
  void closeCurrentSection(std::function<void()> then);
  void forEachSection(const std::function<void(KPEditSection&)>& hook) const;
  // Canvas.
  void updateVisibility(plat::Size frame, float zoom, plat::Point offset);
  void installNewVisualizer();
  // Rotation.
  void rotateContainer(int64_t orientation);
  void finishRotation(int64_t orientation);
  void refreshLayerStackRows();
  void refreshLayerStackCurrentRow();
  // The panel's frame in the view's present size, on screen or just off
  // its right edge.
  plat::Rect layerStackViewerFrame(bool shown);
  // A shown panel that is not sliding follows the view's size.
  void relayoutLayerStackViewer();
  // Adding.
  void updateVisualizerForNewLayer() override;
  // Ends a section other than the tool section at once, without its hooks.
  void dropNonToolSection();
  void startNewDocument(bool unsetSession, bool animatedZoomReset);
  // Covers with "Loading..." and runs the step 0.1 s later.
  void coverThen(std::function<void(KPKovaViewController&)> step);
  void hideCanvasWhenEmpty();
  void showCanvas();
  // False, with the cover gone and the render pause lifted, when the pixels
  // are missing or the stack is full.
  bool addPickedPixels(const std::shared_ptr<oZImage>& pixels, bool convert);
  void finishPickedLayer(bool fromAsset);
  void finishEmptyLayer();
  // Start-up.
  void startFirstRunSequence();
  void presentAlert(const std::shared_ptr<plat::ui::ViewController>& alert);
  void finishPhotoBrowser(const char* outcome);

  std::shared_ptr<KPMetalImageView> imageView_;
  std::shared_ptr<oZVirtualScrollView> scrollView_;
  std::shared_ptr<KPLayerVisualizer> layerVisualizer_;
  Atomic<bool> isAddingLayer_{false};
  KPPhotoPermissionReason photoPermissionReason_ = KPPhotoPermissionReason::none;
  // Shared with the library's answer, which comes on another thread.
  std::shared_ptr<std::atomic<int>> photoPermission_ = std::make_shared<std::atomic<int>>(-1);
  std::shared_ptr<plat::Timer> photoPermissionTimer_;
  std::shared_ptr<KPSessionViewController> sessionVC_;
  std::shared_ptr<KPOnboardingViewController> onboardingViewController_;
  std::shared_ptr<LeftToRightTransition> dismissTransition_;
  std::shared_ptr<RightToLeftTransition> presentTransition_;
  Atomic<std::shared_ptr<KPEditSection>> currentSection_;
  std::vector<std::shared_ptr<KPEditSection>> pushedSections_;
  std::vector<KPScreenUILayer> pushedUILayers_;
  std::vector<KPContextButtonSet> pushedContextButtons_;
  std::weak_ptr<KPContextButtonDelegate> contextButonDelegate_;
  std::shared_ptr<KPLayerStackViewer> layerStackViewer_;
  std::shared_ptr<KPPhotoBrowserViewController> photoBrowserController_;
  std::shared_ptr<KPExportViewController> exportViewController_;
  std::shared_ptr<oZMaskLibrary> maskLibrary_;
  std::shared_ptr<KPLayerOperations> layerOperations_;
  std::shared_ptr<plat::ui::ContextMenuInteraction> contextInteraction_;
  std::shared_ptr<plat::ui::DropInteraction> dropInteraction_;
  std::shared_ptr<oZImage> contextImage_;
  std::shared_ptr<plat::ui::ImageView> contextPreview_;
  bool enableContextMenuInternal_ = true;
  bool isDummy_ = false;
  Atomic<int64_t> animatingCount_{0};
  bool isRotatePending_ = true;
  Atomic<bool> pauseRender_{false};
  Atomic<bool> isUILayerAnimating_{false};
  bool layerStackVisible_ = false;
  bool layerStackViewerAnimating_ = false;
  std::shared_ptr<KPMetalImage> lastRenderedImage_;
  std::shared_ptr<oZZoomAnimator> zoomAnimator_;
  std::unique_ptr<KPMetalImageCropper> imageCropper_;
  std::shared_ptr<KPMainToolbar> mainToolbar_;
  int64_t renderCount_ = 0;

  std::shared_ptr<plat::ui::View> topAnimatingContainer_;
  std::shared_ptr<plat::ui::View> containerView_;
  std::shared_ptr<plat::ui::View> bottomContainer_;
  std::shared_ptr<plat::ui::View> topBarContainer_;
  std::shared_ptr<plat::ui::View> topToolbarView_;
  std::array<std::shared_ptr<plat::ui::Button>, 6> contextButtons_;
  std::shared_ptr<plat::ui::Button> acceptButton_;
  std::shared_ptr<plat::ui::Button> cornerButton_;
  std::shared_ptr<plat::ui::Button> addLayerButton_;
  std::shared_ptr<plat::ui::Label> addLayerLabel_;
  std::shared_ptr<plat::ui::Label> rightButton2Label_;
  std::shared_ptr<plat::ui::Label> rightButton3Label_;
  std::shared_ptr<plat::ui::ImageView> sampleImageView_;
};
