// How the classic screen starts its work and changes documents: the
// start-up decision, the session browser, reloading a session from its
// folder (filters, text, shapes and adjustments re-applied, an unfinished
// mask edit turned into one step, a damaged layer reported), the about
// screen's reports, the hand-back to the video app and the project JSON.

#include <fmt/format.h>

#include "classic/ViewController.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "classic/pages/KPFrontPage.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "document/KPActionHistory.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "document/KPSessionViewController.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/KPAboutWrapper.h"
#include "screens/KPAboutWrapper_iPad.h"
#include "screens/KPOnboardingViewController.h"
#include "screens/KPWhatsNewController.h"
#include "uikit/LeftToRightTransition.h"
#include "uikit/RightToLeftTransition.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZVirtualScrollView.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;
using plat::photos::AuthorizationStatus;

namespace {

std::shared_ptr<oZAppData> appData() {
  return oZAppData::getAppData();
}

// The returned reference outlives the shared pointer taken here, so it relies on the app data
// being held elsewhere for as long as the caller uses it.
KPLayerStack& layers() {
  return appData()->layerStack();
}

}  // namespace

// ---- Start-up

void ViewController::openBrowserOrLastSession() {
  // makeLastSessionCurrent runs only when the app data says a last session is being loaded. If
  // either answer is false, the start goes on to the what's-new pages and then the browser.
  if (appData()->loadingLastSession() && makeLastSessionCurrent()) {
    reloadLastSession();
    oZAppCoverView::unfreezeUI();
    return;
  }
  // The completion may run after this screen is gone, so it holds the screen weakly and opens
  // nothing in that case.
  std::weak_ptr<ViewController> weak = self();
  KPWhatsNewController::showInVCIfNeededWithVcCompletion(ui::ViewController::topMostController(), [weak] {
    if (const auto screen = weak.lock()) screen->openBrowser();
  });
}

// The UI is unfrozen before the guard, so a call that stops early still leaves the screen usable.
// isAddingLayer_ keeps a second browser from opening over the first;
// photoBrowserLoadCurrentSession clears it. The front page is finalized before the project is told
// it may unload, so the page ends its work while the project is still there.
void ViewController::openBrowser() {
  oZAppCoverView::unfreezeUI();
  if (isAddingLayer_) return;
  photoPermissionReason_ = kReasonNewSession;
  const auto page = currentFrontPage();
  if (page) page->finalize();
  appData()->projectMayUnload();
  isAddingLayer_ = true;
  const auto library = plat::photos::PhotoLibrary::shared();
  // A missing library counts as Denied. Denied and Restricted still open the browser, since it
  // also lists sessions; only an undecided permission is asked for first.
  switch (library ? library->authorizationStatus() : AuthorizationStatus::Denied) {
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Authorized:
      launchNewPhotoBrowserForNewSession();
      break;
    case AuthorizationStatus::NotDetermined:
      requestPermissionToAccessPhotos();
      break;
    default:
      break;
  }
  if (page) page->willShowPhotosDialog();
}

// The session list is refreshed before the browser is made. Cancel is offered only when layers are
// open, because otherwise there is no document to go back to. This screen is also the
// transitioning delegate, so the two methods below supply the slides for showing and dismissing
// the browser.
void ViewController::launchNewPhotoBrowserForNewSession() {
  cleanupFiles();
  KPSessionViewController::updateSessions();
  auto browser = ui::ViewController::make<KPSessionViewController>();
  browser->setBrowserDelegate(std::static_pointer_cast<KPSessionPhotoBrowserDelegate>(self()));
  browser->setShowCancelButton(layers().numberOfLayers() > 0);
  browser->setTransitioningDelegate(
      std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(self()));
  browser->setModalInPresentation(true);
  mSessionsViewController = browser;
  presentViewControllerAnimatedCompletion(browser, true);
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning>
ViewController::animationControllerForPresentedControllerPresentingControllerSourceController(
    ui::ViewController&, ui::ViewController&, ui::ViewController&) {
  return std::make_shared<RightToLeftTransition>();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning>
ViewController::animationControllerForDismissedController(ui::ViewController&) {
  // The session may have changed while the presented screen was up, so the button is brought up to
  // date before the slide back begins; viewDidAppear does the same once the screen is visible.
  sendToVideoEditorButton_->setHidden(!appData()->editingInternalSession());
  return std::make_shared<LeftToRightTransition>();
}

void ViewController::viewDidAppear(bool animated) {
  KPMainViewController::viewDidAppear(animated);
  // A rotation noted while another screen was on top is carried out here or in
  // aboutViewControllerClosed, whichever comes first. The flag is cleared before the work, so the
  // visualizer is rebuilt once for it.
  if (rotatePending_) {
    rotatePending_ = false;
    recreateVisualizer();
  }
  const auto data = appData();
  if (const auto pending = data->pendingImageToEdit()) {
    // Cleared before the image is loaded, so that a later appearance does not load the same image
    // again.
    data->setPendingImageToEdit(nullptr);
    photoBrowserLoadImageWithCropRectFixedSize(*pending, {0, 0, 1, 1}, std::nullopt);
  }
  sendToVideoEditorButton_->setHidden(!data->editingInternalSession());
}

// ---- Session browser reports

void ViewController::photoBrowserLoadCurrentSession() {
  // Letting go of the browser and clearing the flag come first, so that openBrowser can work again
  // once the session is reloaded.
  mSessionsViewController.reset();
  isAddingLayer_ = false;
  reloadLastSession();
}

// The project is unloaded and the visualizer replaced only if layers were open. The canvas and
// page are made transparent in either case, and stay so until something such as doReload fades
// them in.
void ViewController::photoBrowserCurrentSessionDeleted() {
  if (layers().numberOfLayers() > 0) {
    appData()->unloadCurrentProject();
    installNewVisualizer();
    scrollView_->resetZoomAnimated(false);
  }
  imageView_->setAlpha(0);
  if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setAlpha(0);
}

// Only hides the old picture and its thumbnails. Nothing is unloaded here, so the open layers are
// still in memory after this call.
void ViewController::photoBrowserWillStartNewSession() {
  if (const auto page = currentFrontPage(); page && page->pageView()) page->pageView()->setAlpha(0);
  imageView_->setAlpha(0);
  if (layerStackViewer_) layerStackViewer_->hideThumbs(true);
}

// ---- Reload

void ViewController::doReload() {
  const auto data = appData();
  imageView_->setAlpha(0);
  const auto page = currentFrontPage();
  const auto pageView = page ? page->pageView() : nullptr;
  if (pageView) pageView->setAlpha(0);
  if (data->viewOnlyLayer()) toggleViewStack();
  const bool whole = readCurrentSession();
  auto& stack = layers();

  // The cover stays until the render step has drawn the reopened layers:
  // their first frame may take a while, and a bare canvas says nothing.
  if (stack.numberOfLayers() > 0 && layerVisualizer_) {
    coverUntilFirstFrame_ = oZAppCoverView::holdUntilDrawn();
  } else {
    // With no layers or no visualizer there is no first frame to wait for, so the cover comes off
    // at once.
    oZAppCoverView::uncover();
  }
  initZoom();
  // Rendering is released only after the zoom is set up for the new layers, and before
  // setNeedsRender asks for a frame below.
  pauseRender_ = false;
  data->saveProjectSnapshotImage();
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  // The animation captures the canvas and the page view by copy, so it does not reach back into
  // this controller.
  const auto canvas = imageView_;
  ui::ViewAnimator::animateWithDuration(kFadeIn, [canvas, pageView] {
    canvas->setAlpha(1);
    if (pageView) pageView->setAlpha(1);
  });
  redrawPageView();
  showLayers();
  if (!whole) {
    if (const auto top = ui::ViewController::topMostController()) reportCorruptedProject(*top);
  }
  plat::CrashReporter::setCustomKey(kCrashLayersKey, plat::Value(int64_t{stack.numberOfLayers()}));
}

// ---- About screen, video app, files

void ViewController::settings() {
  mAboutViewController = ui::ViewController::make<KPAboutWrapper>();
  mAboutViewController->setAboutDelegate(std::static_pointer_cast<KPAboutViewControllerDelegate>(self()));
  presentViewControllerAnimatedCompletion(mAboutViewController, true);
}

void ViewController::settingsiPad() {
  mAboutViewControlleriPad = ui::ViewController::make<KPAboutWrapper_iPad>();
  mAboutViewControlleriPad->setAboutDelegate(std::static_pointer_cast<KPAboutViewControllerDelegate>(self()));
  presentViewControllerAnimatedCompletion(mAboutViewControlleriPad, true);
}

void ViewController::showOnboarding() {
  onboardingViewControler_ = ui::ViewController::make<KPOnboardingViewController>();
  onboardingViewControler_->setDelegate(std::static_pointer_cast<KPOnbordingDelegate>(self()));
  onboardingViewControler_->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
  onboardingViewControler_->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  const auto top = oZUtility::topMostController();
  if (!top) {
    // With nothing to present from, the completion below would never run, so the first-start cover
    // has to be lifted here or it would stay up.
    plat::logError("The first-run pages have no screen to show over");
    uncoverFirstStart();
    return;
  }
  top->presentViewControllerAnimatedCompletion(onboardingViewControler_, true, [] { uncoverFirstStart(); });
}

// The pages go without animation, so their dismissal does not overlap the slide of the browser.
// This goes straight to openBrowser and so skips the last-session check.
void ViewController::onboardingDone() {
  if (onboardingViewControler_) onboardingViewControler_->dismissViewControllerAnimatedCompletion(false);
  onboardingViewControler_.reset();
  openBrowser();
}

void ViewController::aboutViewControllerClosed() {
  mAboutViewController.reset();
  // Without layers there is nothing behind the about screen to return to, so the browser opens
  // instead.
  if (layers().numberOfLayers() == 0) openBrowser();
  if (rotatePending_) {
    rotatePending_ = false;
    recreateVisualizer();
  }
}

void ViewController::sendToVideoEditor() {
  // The picture must be handed over first, because openBrowser finalizes the page and lets the
  // project unload.
  handPictureToVideoEditor();
  openBrowser();
}

void ViewController::cleanupFiles() {
  plat::FileUtils::remove(oZCommon::getLibraryPathForFileForSession(kOpenInFileName, false));
}

// Returns the path of a new JSON file, or nothing when the stack is empty, cannot be turned into
// text or cannot be written. Each call uses a fresh UUID in the name, so exports do not overwrite
// each other; nothing here deletes the file afterwards.
std::optional<fs::path> ViewController::createProjectJSONFile() {
  auto& stack = layers();
  if (stack.numberOfLayers() == 0) return std::nullopt;
  const fs::path path = oZCommon::getTmpPathForFile(fmt::format(kProjectJSONFormat, oZUtility::getUUID()));
  plat::FileUtils::remove(path);
  const auto text = stack.jsonString();
  // A path to a file that was never written would hand an empty project on.
  if (!text || !plat::AtomicFile::write(path, *text)) {
    plat::logError("The project JSON file {} cannot be written", path.string());
    return std::nullopt;
  }
  return path;
}
