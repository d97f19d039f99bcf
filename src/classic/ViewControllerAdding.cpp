// How layers enter the classic screen: the add-layer menu and the layer
// panel's add buttons, the photo-library permission poll, the picker's
// reports, the common step that turns pixels into the current layer, the
// canvas-size offer, empty layers, images dropped from the desktop and the
// canvas context menu.

#include <algorithm>

#include "classic/KPRatingCollecting.h"
#include "classic/ViewController.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPLayerNeighbours.h"
#include "classic/layers/KPLayerOperations.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "classic/layers/KPPickedPixels.h"
#include "classic/oZBottomTabViewController.h"
#include "classic/pages/KPFrontPage.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "features/KPFeatureApply.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ContextMenuConfiguration.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/DropSession.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuAction.h"
#include "platform/ui/TargetedPreview.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

using plat::Rect;
using plat::Size;
using plat::photos::AuthorizationStatus;
namespace ui = plat::ui;
using Picker = KPPhotoBrowserViewController;

namespace {

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

KPLayerStack& layers() {
  return appData()->layerStack();
}

// An alert's handler runs inside its dismissal; what presents another
// screen waits until the alert has gone.
void continueLater(std::weak_ptr<ViewController> weak, void (ViewController::*step)()) {
  plat::DispatchQueue::main().async([weak = std::move(weak), step] {
    if (const auto screen = weak.lock()) ((*screen).*step)();
  });
}

}  // namespace

// Relies on the screen already being owned by a shared_ptr, so it cannot serve inside the
// constructor. Handlers that may run late turn the result into a weak_ptr, so that a waiting
// timer, alert or load does not keep the screen alive.
std::shared_ptr<ViewController> ViewController::self() {
  return std::static_pointer_cast<ViewController>(shared_from_this());
}

// ---- Menu and panel choices

void ViewController::addNewLayer() {
  // A menu still held, or a picker route marked by isAddingLayer_, refuses a second start. The
  // choices that follow drop addLayerMenu_ for this reason: if one kept it, this method would
  // refuse from then on.
  if (addLayerMenu_ || isAddingLayer_) return;
  showAddLayerMenu(rightButtons_[2], std::static_pointer_cast<KPAddLayerMenuDelegate>(self()));
}

void ViewController::addPhotoLayer() {
  addLayerMenu_.reset();
  launchPickerForNewLayer(Picker::kTypePhotos);
}

void ViewController::addEmptyLayer() {
  isAddingLayer_ = false;
  // Rendering stays paused across the cover delay, while the stack changes. finishAdding resumes
  // it on success and addPickedPixels on failure, so a new way out of the route has to clear the
  // flag as well.
  pauseRender_ = true;
  addLayerMenu_.reset();
  doAddEmptylayer();
}

// The menu goes first, and the work is handed to KPLayerNeighbours. The closure passed along holds
// the screen weakly, so an editor that reports after the screen has gone finds nothing to call.
void ViewController::addAdjustmentLayer(uint64_t type) {
  addLayerMenu_.reset();
  std::weak_ptr<ViewController> weak = self();
  KPLayerNeighbours::addAdjustmentLayer(type, [weak] {
    if (const auto screen = weak.lock()) screen->adjustEditorClosed();
  });
}

void ViewController::adjustEditorClosed() {
  addLayerMenu_.reset();
}

// The page tells of the change first; the Kova screen prepares its panel,
// section and view mode instead.
void ViewController::lsViewLayerStackAddNewAdjustmentLayer(uint64_t type) {
  if (const auto page = currentFrontPage()) page->layerStackWillModify();
  addAdjustmentLayer(type);
}

// ---- Picker and permission

void ViewController::launchPickerForNewLayer(uint64_t source) {
  // The reason is set before access is checked, because the permission poll and the picker's
  // reports read it later. Left at kReasonNewSession from an earlier route, it would make the
  // reports unload the open project instead of adding to it.
  photoPermissionReason_ = kReasonNewLayer;
  isAddingLayer_ = true;
  // Access to the photo library matters just for the photos source; another source opens the
  // picker straight away.
  if (source != Picker::kTypePhotos) {
    launchNewPhotoBrowserForAddLayer(source);
    return;
  }
  withPhotoLibraryAccess(
      [](ViewController& screen) { screen.launchNewPhotoBrowserForAddLayer(Picker::kTypePhotos); });
}

// Runs the step at once when access is already granted. In the undecided case the step is neither
// called nor kept: photoAddTimer goes on from photoPermissionReason_ instead, so a caller has to
// set that reason before calling this.
void ViewController::withPhotoLibraryAccess(const std::function<void(ViewController&)>& granted) {
  switch (photoLibraryAccess()) {
    case LibraryAccess::undecided:
      requestPermissionToAccessPhotos();
      break;
    case LibraryAccess::refused:
      showNoPhotoPermission();
      break;
    case LibraryAccess::granted:
      granted(*this);
      break;
  }
}

// The source passed in decides merely which one the picker opens on; the user can still switch
// among those in kAllAddSources. Holding the controller in the member is undone by the reports
// that end the picker, which reset it.
void ViewController::launchNewPhotoBrowserForAddLayer(uint64_t firstSource) {
  cleanupFiles();
  mPhotoBrowserController = Picker::launchPhotoBrowserWithDelegateForTypesActiveType(
      std::static_pointer_cast<KPPhotoBrowserDelegate>(self()), kAllAddSources, firstSource);
}

void ViewController::requestPermissionToAccessPhotos() {
  // Three states: -1 while no answer has come, 0 for refused, 1 for granted. It is set back to -1
  // before the poll starts, or the first tick would act on the answer to an earlier request.
  photoPermission_ = -1;
  std::weak_ptr<ViewController> weak = self();
  // An earlier poll is stopped first, so that two timers never read the same answer and launch the
  // picker twice.
  if (mPhotoPermissionTimer) mPhotoPermissionTimer->invalidate();
  mPhotoPermissionTimer = plat::Timer::scheduled(kPermissionPoll, true, [weak](plat::Timer&) {
    if (const auto screen = weak.lock()) screen->photoAddTimer();
  });
  const auto library = plat::photos::PhotoLibrary::shared();
  // Without a library the refusal is just stored. The timer is already running and its next tick
  // shows the alert, so this case takes the same path as a real refusal.
  if (!library) {
    plat::logWarning("No photo library to ask for access; taken as refused");
    photoPermission_ = 0;
    return;
  }
  // The answer only records the outcome; the main-thread poll acts on it.
  const auto answer = std::shared_ptr<std::atomic<int>>(self(), &photoPermission_);
  // The pointer shares ownership of the screen while pointing at its atomic field, so an answer
  // that arrives late still writes to live memory. The price is that the screen lives until the
  // library lets go of this handler.
  library->requestAuthorization([answer](AuthorizationStatus status) {
    // Limited access counts as granted. NotDetermined is stored as a refusal rather than left at
    // -1, since otherwise the poll would go on ticking after the request had been answered.
    if (status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Limited) {
      *answer = 1;
    } else if (status == AuthorizationStatus::Restricted || status == AuthorizationStatus::Denied ||
               status == AuthorizationStatus::NotDetermined) {
      *answer = 0;
    }
  });
}

// The route stays marked as under way until the answer is seen, so that a
// second start meanwhile is refused.
void ViewController::photoAddTimer() {
  // The atomic is read once, so the test for "no answer yet" and the choice of branch work on the
  // same value. With -1 the tick ends here and the repeating timer tries again.
  const int answer = photoPermission_;
  if (answer < 0) return;
  isAddingLayer_ = false;
  // The timer is stopped before an alert or the picker comes up; another tick would find the same
  // answer and present it a second time.
  if (mPhotoPermissionTimer) mPhotoPermissionTimer->invalidate();
  mPhotoPermissionTimer.reset();
  if (answer == 0) {
    showNoPhotoPermission();
  } else {
    continueAfterPermission();
  }
}

// Picks up the route that was waiting for access. It is reached from the poll after a grant and
// also from both buttons of the refusal alert, so it must not assume that access was given.
void ViewController::continueAfterPermission() {
  if (photoPermissionReason_ == kReasonNewSession) {
    launchNewPhotoBrowserForNewSession();
  } else if (photoPermissionReason_ == kReasonNewLayer) {
    launchNewPhotoBrowserForAddLayer(Picker::kTypePhotos);
  }
}

// Neither button ends the route: "Sure" opens the application settings first, and then both go on
// through continueAfterPermission. That step is queued, because it may present the picker while
// this alert is still being dismissed.
void ViewController::showNoPhotoPermission() {
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Permission"),
      L("You have not granted permission to access your photos. Would you like to do it now?"),
      ui::AlertControllerStyle::Alert);
  std::weak_ptr<ViewController> weak = self();
  alert->addAction(
      ui::AlertAction::actionWithTitleStyleHandler(L("Sure"), ui::AlertActionStyle::Default, [weak](auto&) {
        ui::DesktopServices::shared().openApplicationSettings();
        continueLater(weak, &ViewController::continueAfterPermission);
      }));
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(
      L("Not now"), ui::AlertActionStyle::Destructive,
      [weak](auto&) { continueLater(weak, &ViewController::continueAfterPermission); }));
  presentAlertOnTop(alert);
  isAddingLayer_ = false;
}

// ---- What the picker hands over

void ViewController::resetForNewSession(bool unsetSession) {
  // Runs at once in the picker's report, before the cover's delay, so the step that loads the
  // pixels already works on the state of the new session. The asset route asks for the session to
  // be unset too; the image and mask routes leave it as it is.
  appData()->unloadCurrentProject();
  if (unsetSession) KPSession::getSession().unsetSession();
  installNewVisualizer();
  scrollView_->resetZoomAnimated(false);
  setupFrontPages();
  tabBar_->moveToTab(kHomePage);
  // A new session starts with the whole stack in view, so a single-layer view left on by the old
  // project is switched off.
  if (appData()->viewOnlyLayer()) toggleViewStack();
}

// Puts up the cover and runs the step after kLoadDelay. The step outlives the caller, so what it
// needs must be captured by value. Both ends of adding, addPickedPixels on failure and
// finishAdding on success, take the cover down. The cast relies on runAfterCover handing back the
// screen it was called on.
void ViewController::runCovered(std::function<void(ViewController&)> step) {
  runAfterCover(L("Loading..."), kLoadDelay, [step = std::move(step)](KPCommonViewController& screen) {
    step(static_cast<ViewController&>(screen));
  });
}

// With no layer yet, the canvas and the page's view are made transparent, so that finishAdding can
// fade them in with the first picture. When layers exist nothing changes, and the picture on
// screen stays visible under the cover.
void ViewController::hideCanvasWhenEmpty() {
  if (layers().numberOfLayers() > 0) return;
  imageView_->setAlpha(0);
  if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setAlpha(0);
}

void ViewController::photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                                const Rect& cropRect,
                                                                std::optional<Size> fixedSize) {
  mPhotoBrowserController.reset();
  // The flag is cleared now but its old value travels with the load. If the load fails it is put
  // back, because reopenAfterUnableToLoad uses it to choose between the add-layer picker and the
  // session browser.
  const bool wasAdding = isAddingLayer_;
  isAddingLayer_ = false;
  pauseRender_ = true;
  if (photoPermissionReason_ == kReasonNewSession) resetForNewSession(true);
  runCovered([assetIdentifier, cropRect, fixedSize, wasAdding](ViewController& screen) {
    screen.hideCanvasWhenEmpty();
    std::weak_ptr<ViewController> weak = screen.self();
    // The image arrives in a callback that may come after the screen has been closed, hence the
    // weak pointer and the early return.
    loadAssetImage(assetIdentifier, cropRect, [weak, fixedSize, assetIdentifier, wasAdding](auto image) {
      const auto self = weak.lock();
      if (!self) return;
      if (!image) {
        oZAppCoverView::uncover();
        self->isAddingLayer_ = wasAdding;
        // A failed load never reaches addPickedPixels, so the cover and the render pause have to
        // be undone here, before the alert appears.
        self->pauseRender_ = false;
        return self->handleImageUnableToLoad();
      }
      // The single-layer view is left after the image has loaded, so a failed load does not change
      // what the user was looking at.
      if (appData()->viewOnlyLayer()) self->toggleViewStack();
      if (const auto page = self->currentFrontPage()) page->layerStackWillModify();
      if (!self->addPickedPixels(
              oZImage::createWithImageWithMaxResolution(*image, KPPickedPixels::maxSideFor(fixedSize)), true))
        return;
      // Counted after the new layer is in: 1 means this photo is the first of the project, and its
      // metadata is loaded. With a second photo the count is 2 and the metadata of the first is
      // kept.
      if (layers().numberOfLayers() == 1) loadFirstPhotoMetadata(assetIdentifier);
      self->finishAdding(true);
    });
  });
}

// Relies on isAddingLayer_ having been set by the failing route before the alert went up; there is
// no other record of where the image was meant to go.
void ViewController::reopenAfterUnableToLoad() {
  if (isAddingLayer_) {
    launchPickerForNewLayer(Picker::kTypePhotos);
  } else {
    openBrowser();
  }
}

void ViewController::photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                                const Rect& cropRect,
                                                                std::optional<Size> fixedSize) {
  mPhotoBrowserController.reset();
  isAddingLayer_ = false;
  pauseRender_ = true;
  if (photoPermissionReason_ == kReasonNewSession) resetForNewSession(false);
  // The image is captured by value because the caller's reference may be gone when the delayed
  // step runs. The crop is clamped before it is captured, so the step works with the corrected
  // rectangle.
  runCovered([image, crop = KPPickedPixels::clampCropRect(cropRect), fixedSize](ViewController& screen) {
    if (const auto page = screen.currentFrontPage()) page->layerStackWillModify();
    screen.hideCanvasWhenEmpty();
    if (screen.addPickedPixels(KPPickedPixels::fromImage(image, crop, KPPickedPixels::maxSideFor(fixedSize)),
                               true))
      screen.finishAdding(true);
  });
}

void ViewController::photoBrowserMaskAtIndex(int32_t index) {
  mPhotoBrowserController.reset();
  isAddingLayer_ = false;
  pauseRender_ = true;
  if (photoPermissionReason_ == kReasonNewSession) resetForNewSession(false);
  runCovered([index](ViewController& screen) {
    if (appData()->viewOnlyLayer()) screen.toggleViewStack();
    if (const auto page = screen.currentFrontPage()) page->layerStackWillModify();
    screen.hideCanvasWhenEmpty();
    // A mask pick brings no fixed size, so the default limit on the longest side applies. The
    // false turns the conversion off; photo pixels pass true, while masks and empty layers pass
    // false.
    if (screen.addPickedPixels(KPPickedPixels::fromMaskItem(index, KPPickedPixels::maxSideFor(std::nullopt)),
                               false))
      screen.finishAdding(true);
  });
}

// Nothing was added, so no page or panel is told of a change. The sessions screen is dropped along
// with the picker, and one render is asked for to refresh the canvas.
void ViewController::photoBrowserCancelled() {
  mPhotoBrowserController.reset();
  mSessionsViewController.reset();
  isAddingLayer_ = false;
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

void ViewController::photoBrowserWillCancel() {
  if (const auto page = currentFrontPage()) page->reprepare();
}

// Every road ends here, so the limit holds however many images arrive at
// once (a drop of several brings them one by one).
bool ViewController::addPickedPixels(const std::shared_ptr<oZImage>& pixels, bool convert) {
  // Undoes what the routes did before the pixels were known: the cover, the render pause and the
  // canvas hidden by hideCanvasWhenEmpty. Here the views get full alpha at once, without the fade
  // of a successful add.
  const auto restore = [this] {
    oZAppCoverView::uncover();
    pauseRender_ = false;
    imageView_->setAlpha(1);
    if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setAlpha(1);
  };
  // The null test comes first because the size is read through the pointer. An image of 0 x 600
  // counts as unloadable just like a missing one. This is also the one refusal here that brings up
  // the "Unable to load" alert.
  if (!pixels || pixels->size().width == 0 || pixels->size().height == 0) {
    restore();
    handleImageUnableToLoad();
    return false;
  }
  if (layerLimitReached()) {
    restore();
    return false;
  }
  if (!addLayerWithPixelsAndConvertToNonPremultiplied(*pixels, convert)) {
    restore();
    return false;
  }
  // On true the cover is still up and rendering is still paused; the caller has to go on to
  // finishAdding.
  return true;
}

// The second half of a successful add, called once the layer is in the stack. An empty layer
// passes false and so leaves the zoom alone and does not open the layer panel.
void ViewController::finishAdding(bool fromPicker) {
  oZAppCoverView::uncover();
  // The zoom is set up for the first layer alone; adding to an existing project keeps the user's
  // zoom and position.
  if (fromPicker && layers().numberOfLayers() == 1) initZoom();
  pauseRender_ = false;
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  const auto page = currentFrontPage();
  const auto pageView = page ? page->pageView() : nullptr;
  const auto canvas = imageView_;
  // The block holds the two views rather than the screen. The page may be missing, or have no
  // view, in which case just the canvas fades in.
  ui::ViewAnimator::animateWithDuration(kFadeIn, [canvas, pageView] {
    canvas->setAlpha(1);
    if (pageView) pageView->setAlpha(1);
  });
  if (fromPicker) showLayers();
  if (page) page->layerStackModified();
  redrawPageView();
  reloadLayerPanel();
  if (const auto collector = ratingCollector()) collector->registerEvent(kAddRatingEvent);
}

// ---- The common step

bool ViewController::addLayerWithPixelsAndConvertToNonPremultiplied(oZImage& pixels, bool convert) {
  if (!addPixelsAsLayer(pixels, convert)) return false;
  auto& stack = layers();
  if (stack.numberOfLayers() == 1) stack.getFlattenImageOfSizeIsBlackBackground(kPreviewSide, false);
  // Written after the layer went in, so a crash report carries the count that includes it.
  plat::CrashReporter::setCustomKey(kCrashLayersKey, plat::Value(int64_t{stack.numberOfLayers()}));
  return true;
}

// Passes on the current base size, visible size, zoom and offset, so it has to run after those
// have changed. Before a visualizer is installed it does nothing.
void ViewController::updateVisualizerForNewLayer() {
  if (!layerVisualizer_) return;
  layerVisualizer_->updateVisibilityWithBaseSizeFameSizeZoomAndOffset(
      layers().baseSize(), imageView_->viewBounds().size, scrollView_->zoomScale(),
      scrollView_->contentOffset());
}

oZBlendInfo ViewController::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(Size size,
                                                                                  const oZBlendInfo& old,
                                                                                  Rect crop) {
  return KPFeatureApply::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(size, old, crop);
}

// Serves a failed load as well as pixels that are missing or have no area. It changes no state
// itself: the route undoes its cover and render pause before calling, and the button's step is
// queued until the alert has gone.
void ViewController::handleImageUnableToLoad() {
  plat::Analytics::logEvent("image_load_failed");
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Unable to load this image"), L("Unable to load this image. This could be due to network error."),
      ui::AlertControllerStyle::Alert);
  std::weak_ptr<ViewController> weak = self();
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(
      L("Okay"), ui::AlertActionStyle::Default,
      [weak](auto&) { continueLater(weak, &ViewController::reopenAfterUnableToLoad); }));
  presentAlertOnTop(alert);
}

// ---- Empty layer

void ViewController::doAddEmptylayer() {
  runCovered([](ViewController& screen) {
    if (const auto page = screen.currentFrontPage()) page->layerStackWillModify();
    screen.hideCanvasWhenEmpty();
    // Without a canvas the pixels are empty, and addPickedPixels shows the
    // "Unable to load" alert (Kova logs the missing canvas and only uncovers).
    if (screen.addPickedPixels(KPPickedPixels::emptyLayer(layers().baseSize()), false))
      screen.finishAdding(false);
  });
}

// ---- Images dropped from the desktop

bool ViewController::dropInteractionCanHandleSession(ui::DropInteraction&, const ui::DropSession& session) {
  if (!session.canLoadImages() || appData()->currentFilter()) return false;
  // Before a project is open (the session browser is coming up) there is no
  // stack to add to; the browser takes the drop once it shows.
  if (layers().numberOfLayers() == 0) return false;
  // Judged by the layers already there, not by the number of images in the session. With a limit
  // of 5 and 4 layers, a drop of three is accepted; addPickedPixels then asks about the limit
  // again for each image.
  if (layers().numberOfLayers() >= appData()->maxNumLayerSupported()) {
    oZInfoView::showMessage(L("Maximum layers reached"));
    return false;
  }
  // The page is told last, after the refusals, so it does not prepare for a drop that cannot
  // happen.
  if (const auto page = currentFrontPage()) page->mightDropImage();
  return true;
}

ui::DropOperation ViewController::dropInteractionSessionDidUpdate(ui::DropInteraction&,
                                                                  const ui::DropSession&) {
  return ui::DropOperation::Copy;
}

void ViewController::dropInteractionPerformDrop(ui::DropInteraction&, const ui::DropSession& session) {
  std::weak_ptr<ViewController> weak = self();
  // Images are delivered one at a time, each starting its own add. A file that cannot be read
  // shows a message, and the handler for it needs nothing from the screen.
  session.loadImages(
      [weak](plat::graphics::Image image) {
        if (const auto screen = weak.lock()) screen->handleDroppedImage(image);
      },
      [](const std::filesystem::path&) { oZInfoView::showMessage(L("This file cannot be opened")); });
}

void ViewController::handleDroppedImage(const plat::graphics::Image& image) {
  isAddingLayer_ = true;
  // A drop adds to the open project. Without this line a reason left at kReasonNewSession would
  // make the shared image route reset the project before adding.
  photoPermissionReason_ = kReasonNewLayer;
  // The page hears of the change now, ahead of the cover's delay; the shared route tells it again
  // when its step runs.
  if (const auto page = currentFrontPage()) page->layerStackWillModify();
  photoBrowserLoadImageWithCropRectFixedSize(image, {0, 0, 1, 1}, std::nullopt);
}

// ---- Canvas context menu

void ViewController::setupContextMenu() {
  contextInteraction_ =
      ui::ContextMenuInteraction::make(std::static_pointer_cast<ContextMenuInteractionDelegate>(self()));
  contextInteraction_->attachToView(scrollView_);
  // Called for its side effect: the operations object is created now and kept by the screen. The
  // menu rows hold it weakly, so it has to have an owner elsewhere.
  layerOperations();
  enableContextMenu_ = true;
}

// The platform's interaction stays attached; a disabled menu offers nothing.
void ViewController::setEnableContextMenu(bool enable) {
  enableContextMenu_ = enable;
  if (!enable && contextInteraction_ && contextInteraction_->isMenuVisible())
    contextInteraction_->dismissMenu();
}

std::shared_ptr<ui::ContextMenuConfiguration>
ViewController::contextMenuInteractionConfigurationForMenuAtLocation(ui::ContextMenuInteraction& interaction,
                                                                     plat::Point location) {
  if (!enableContextMenu_ || layers().numberOfLayers() == 0) return nullptr;
  const auto host = interaction.view();
  const plat::Point inRoot = host ? host->convertPointToView(location, view().get()) : location;
  // The menu belongs to the bare canvas. The point is converted to the root view and tested there,
  // so a panel, bar or button lying over the canvas is hit instead and the press gives no menu.
  if (view()->hitTestWithEvent(inRoot, nullptr) != scrollView_) return nullptr;
  std::weak_ptr<ViewController> weak = self();
  // The rows are built when the provider is called, so they describe the layer that is current
  // then. If the screen has gone by that time the provider returns null.
  return ui::ContextMenuConfiguration::configurationWithIdentifierActionProvider(
      "", [weak, inRoot]() -> std::shared_ptr<ui::Menu> {
        const auto screen = weak.lock();
        return screen ? screen->makeContextMenuForPosition(inRoot) : nullptr;
      });
}

std::shared_ptr<ui::TargetedPreview>
ViewController::contextMenuInteractionPreviewForHighlightingMenuWithConfiguration(
    ui::ContextMenuInteraction& interaction, ui::ContextMenuConfiguration&) {
  return currentLayerPreview(interaction, scrollView_, contextImage_, contextPreview_);
}

std::shared_ptr<ui::Menu> ViewController::makeContextMenuForPosition(plat::Point /*position*/) {
  const auto& stack = layers();
  // The index is fixed when the menu is built and copied into each row, so a row acts on that
  // position even if another layer becomes current while the menu is open.
  const int index = stack.currentLayerIndex();
  const auto layer = stack.getCurrentLayer();
  const auto operations = layerOperations();
  std::vector<std::shared_ptr<ui::MenuAction>> rows;
  // The helper captures locals by reference, which holds because it is used just within this call.
  // The action made inside it outlives the call and so takes its own copies.
  const auto row = [&](const std::string& title, const char* image,
                       void (KPLayerOperations::*operation)(int32_t),
                       uint32_t attributes = ui::MenuElementAttributesNone) {
    std::weak_ptr<KPLayerOperations> weak = operations;
    std::optional<plat::graphics::Image> picture;
    // A row whose picture is not found still appears, with its title alone.
    if (oZUtility::imageNamed(image))
      picture = oZUtility::imageNamedImageWithColor(image, plat::graphics::Color::white());
    rows.push_back(std::make_shared<ui::MenuAction>(
        title, picture,
        [weak, operation, index](ui::MenuAction&) {
          if (const auto target = weak.lock()) ((*target).*operation)(index);
        },
        attributes));
  };
  // A missing current layer is treated as visible, so the row then reads "Hide Layer".
  const bool hidden = layer && layer->hidden();
  row(hidden ? L("Show Layer") : L("Hide Layer"), hidden ? "layerShow" : "layerHide",
      &KPLayerOperations::showHideLayer);
  row(L("Duplicate Layer"), "layerDuplicate", &KPLayerOperations::duplicateLayer);
  // The lowest layer has nothing beneath it to merge into: of three layers, those at index 1 and 2
  // get this row and the one at index 0 does not.
  if (index > 0) row(L("Merge Down"), "layerMerge", &KPLayerOperations::mergeDownLayer);
  row(L("Auto Crop"), "layerCropToMask", &KPLayerOperations::autoCropLayer);
  row(L("Replace Image"), "layerReplace", &KPLayerOperations::replaceLayer);
  row(L("Delete Layer"), "layerDelete", &KPLayerOperations::deleteLayer,
      ui::MenuElementAttributesDestructive);
  return ui::Menu::menuWithTitleChildren(L("Current Layer"), std::move(rows));
}
