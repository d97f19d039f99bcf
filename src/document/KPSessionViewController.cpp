/*
 * Runs one showing of the sessions chooser, from building its root screen to telling the
 * presenting editor what was chosen. loadView adopts the shared container and warms up the picker.
 * A choice that ends the showing goes through close(), and the call that hands over its result
 * waits in the completion block, so the editor acts after the dismissal. The closing_ and
 * controllerDismissedFromButton_ flags tell viewDidDisappear and closeForNewDocument how far an
 * outcome has got, and viewDidAppear clears both. The editor is held weakly and looked up again
 * before each call, so an outcome with no editor left is dropped.
 */
#include "document/KPSessionViewController.h"

#include "core/oZAppData.h"
#include "document/KPSession.h"
#include "document/KPSessionBrowserContainer.h"
#include "document/KPSessionPhotoBrowserDelegate.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

using namespace plat::ui;

namespace {

// Hands out the slot itself by reference, so loadView can fill it and releaseSharedContainer can
// empty it. The slot is null before the first and after the second, which is why the other users
// test it.
std::shared_ptr<KPSessionBrowserContainer>& container() {
  static plat::ProcessCache<std::shared_ptr<KPSessionBrowserContainer>> shared;
  return *shared;
}

}  // namespace

KPSessionViewController::KPSessionViewController(KPSession& store) : mSessions(store) {}

KPSessionViewController::KPSessionViewController() : KPSessionViewController(KPSession::getSession()) {}

KPSessionViewController::~KPSessionViewController() = default;

void KPSessionViewController::updateSessions() {
  // The importers may finish on a background queue; the screen is the main
  // thread's.
  if (!plat::RunLoop::main().isCurrentThread()) {
    // Queues this same function, which then finds itself on the main thread and takes the direct
    // path. A background caller gets control back before the reload has happened.
    plat::DispatchQueue::main().async(&KPSessionViewController::updateSessions);
    return;
  }
  if (const auto& shared = container()) shared->resetAll();
}

std::shared_ptr<KPSessionBrowserContainer> KPSessionViewController::sharedContainer() {
  return container();
}

void KPSessionViewController::releaseSharedContainer() {
  container().reset();
}

// shared_from_this() needs an object already owned by a shared_ptr, so neither the constructor nor
// the destructor may call this, nor photoBrowser(), which relies on it.
std::shared_ptr<KPSessionViewController> KPSessionViewController::self() {
  return std::static_pointer_cast<KPSessionViewController>(shared_from_this());
}

// Made on first use and then kept, so the picker warmed up in loadView is the same one
// createNewSession pushes later.
const std::shared_ptr<KPPhotoBrowserViewController>& KPSessionViewController::photoBrowser() {
  if (!mPhotoBroserViewController) {
    mPhotoBroserViewController = ViewController::make<KPPhotoBrowserViewController>();
    mPhotoBroserViewController->setBrowserDelegate(self());
  }
  return mPhotoBroserViewController;
}

void KPSessionViewController::loadView() {
  NavigationController::loadView();
  // Sized like the screen before the root goes in: a root laid out in an
  // empty view would keep the bar's height too much once the view grows.
  if (const auto window = Application::shared().keyWindow()) view()->setFrame(window->bounds());
  view()->setBackgroundColor(plat::graphics::Color{28 / 255.0, 28 / 255.0, 28 / 255.0, 1});
  navigationBar()->setBackgroundColor(plat::graphics::Color::black());
  navigationBar()->setTintColor(plat::graphics::Color::white());
  setTitle("Sessions");

  // A reference to the slot, so the assignment below stores the new screen for later controllers
  // too. The store is passed only at creation; a controller that finds the screen already there
  // reuses it as it is.
  auto& shared = container();
  if (!shared) shared = ViewController::make<KPSessionBrowserContainer>(mSessions);
  // The one screen may still sit in an earlier controller that was closed.
  if (const auto previous = shared->parentViewController(); previous && previous.get() != this) {
    // Emptying the old controller's stack first keeps it from still listing a screen that is about
    // to become this controller's root.
    if (auto* navigation = dynamic_cast<NavigationController*>(previous.get())) {
      navigation->setViewControllersAnimated({}, false);
    }
    shared->willMoveToParentViewController(nullptr);
    // The loaded check comes first because asking for view() could load one merely to remove it.
    if (shared->isViewLoaded()) shared->view()->removeFromSuperview();
    shared->removeFromParentViewController();
  }
  // The screen outlives the controllers, so the button state and the delegate are set again on
  // each load; otherwise it would go on reporting to the controller it served before. The session
  // order is refreshed before the screen goes in as root.
  shared->setShowCancelButton(showCancelButton_);
  mSessions.refreshSessionsOrder();
  shared->setDelegate(self());
  setViewControllersAnimated({shared}, false);

  // Stays on until the delayed block in warmUpPicker turns it off.
  photoBrowser()->setModePreheat(true);
  dropInteraction_ = DropInteraction::make(self());
  dropInteraction_->attachToView(view());
  warmUpPicker();
}

void KPSessionViewController::warmUpPicker() {
  // Loading the picker's view once while nothing can be touched makes its
  // first real showing quick.
  oZAppCoverView::freezeUI();
  const auto pickerView = photoBrowser()->view();
  pickerView->setAlpha(0);
  view()->addSubview(pickerView);
  // A weak reference, so the pending delay does not keep a controller alive that was closed in the
  // meantime.
  std::weak_ptr<KPSessionViewController> weak = self();
  plat::DispatchQueue::main().after(kPickerWarmUpSeconds, [weak] {
    if (const auto controller = weak.lock()) {
      const auto& picker = controller->photoBrowser();
      // Unless it was pushed meanwhile, the picker's view goes again.
      if (controller->topViewController() != picker) picker->view()->removeFromSuperview();
      // Restored in both cases: a picker that was pushed during the delay would otherwise stay
      // invisible.
      picker->view()->setAlpha(1);
      picker->setModePreheat(false);
    }
    // Outside the test on purpose: the freeze must be lifted even when the controller is gone, or
    // the interface would stay blocked.
    oZAppCoverView::unfreezeUI();
  });
}

// Clears the flags of the last showing, so a controller presented again can deliver a new outcome;
// with closing_ still set, closeForNewDocument would refuse each pick.
void KPSessionViewController::viewDidAppear(bool animated) {
  NavigationController::viewDidAppear(animated);
  controllerDismissedFromButton_ = false;
  closing_ = false;
  photoBrowser()->markHidden();
}

void KPSessionViewController::viewDidDisappear(bool animated) {
  NavigationController::viewDidDisappear(animated);
  // Only closing counts; a screen presented over this one (the settings)
  // hides it for a while without ending it.
  if (!closing_ || controllerDismissedFromButton_) return;
  if (auto delegate = browserDelegate()) delegate->photoBrowserCancelled();
}

// The flag goes up before the dismissal starts, so that viewDidDisappear and a second pick
// arriving during the animation already see it.
void KPSessionViewController::close(std::function<void()> completion) {
  closing_ = true;
  dismissViewControllerAnimatedCompletion(true, std::move(completion));
}

void KPSessionViewController::createNewSession() {
  pushViewControllerAnimated(photoBrowser(), true);
}

// Reapplies the stored choice. Once currentSessionDeleted has cleared it, further deletions leave
// the button hidden.
void KPSessionViewController::someSessionsDeleted() {
  if (const auto& shared = container()) shared->setShowCancelButton(showCancelButton_);
}

// Clears the stored flag along with the button, since someSessionsDeleted would otherwise bring
// the button back with no document to return to. The controller stays open, so the editor is told
// at once rather than from a completion.
void KPSessionViewController::currentSessionDeleted() {
  showCancelButton_ = false;
  if (const auto& shared = container()) shared->setShowCancelButton(false);
  if (auto delegate = browserDelegate()) delegate->photoBrowserCurrentSessionDeleted();
}

void KPSessionViewController::sessionSelectedFromView(const std::string& session,
                                                      const std::shared_ptr<View>&) {
  oZAppData::getAppData()->setVideoEditorImageTag("");
  // Picking the session that is already open counts as a cancel: the document stays and nothing is
  // reloaded.
  if (mSessions.getCurrentSession() == session) {
    photoBrowserViewCancelled();
    return;
  }
  if (auto delegate = browserDelegate()) delegate->photoBrowserWillStartNewSession();
  std::weak_ptr<KPSessionViewController> weak = self();
  // The store changes only after the dismissal. The block keeps the name and looks up the index
  // then, because an index taken now could point at another session if the list changes meanwhile.
  // The session must be current before the editor is asked to load it.
  close([weak, session] {
    const auto controller = weak.lock();
    if (!controller) return;
    // A session deleted meanwhile gives -1, which leaves no session current.
    controller->mSessions.setCurrentSession(controller->mSessions.getSessionIndex(session));
    if (auto delegate = controller->browserDelegate()) delegate->photoBrowserLoadCurrentSession();
  });
}

void KPSessionViewController::photoBrowserViewCancelled() {
  // Set before close(), so viewDidDisappear leaves the report to the completion below. The editor
  // hears photoBrowserWillCancel before the closing and photoBrowserCancelled after it.
  controllerDismissedFromButton_ = true;
  if (auto delegate = browserDelegate()) delegate->photoBrowserWillCancel();
  photoBrowser()->markHidden();
  std::weak_ptr<KPSessionViewController> weak = self();
  close([weak] {
    const auto controller = weak.lock();
    const auto delegate = controller ? controller->browserDelegate() : nullptr;
    if (delegate) delegate->photoBrowserCancelled();
  });
}

void KPSessionViewController::closeForNewDocument(bool fromPicker,
                                                  std::function<void(KPSessionPhotoBrowserDelegate&)> then) {
  // One outcome per showing: a second dropped image, or a pick while the
  // controller is already closing, would start a second new document.
  if (!presentingViewController() || closing_) return;
  if (fromPicker) {
    oZAppData::getAppData()->setVideoEditorImageTag("");
    if (auto delegate = browserDelegate()) delegate->photoBrowserWillStartNewSession();
  }
  std::weak_ptr<KPSessionViewController> weak = self();
  close([weak, then = std::move(then)] {
    const auto controller = weak.lock();
    if (!controller) return;
    // Takes the picker off the stack without animation, so a later showing starts at the sessions
    // screen.
    controller->popToRootViewControllerAnimated(false);
    if (auto delegate = controller->browserDelegate()) then(*delegate);
  });
}

void KPSessionViewController::photoBrowserLoadAssetWithCropRectFixedSize(
    const std::string& assetIdentifier, const plat::Rect& cropRect, std::optional<plat::Size> fixedSize) {
  // Captures copies: the parameters are references, and the block runs after the dismissal, when
  // the caller's objects may be gone.
  closeForNewDocument(true, [=](KPSessionPhotoBrowserDelegate& editor) {
    editor.photoBrowserLoadAssetWithCropRectFixedSize(assetIdentifier, cropRect, fixedSize);
  });
}

void KPSessionViewController::photoBrowserLoadImageWithCropRectFixedSize(
    const plat::graphics::Image& image, const plat::Rect& cropRect, std::optional<plat::Size> fixedSize) {
  closeForNewDocument(true, [=](KPSessionPhotoBrowserDelegate& editor) {
    editor.photoBrowserLoadImageWithCropRectFixedSize(image, cropRect, fixedSize);
  });
}

void KPSessionViewController::photoBrowserMaskAtIndex(int32_t index) {
  closeForNewDocument(
      true, [index](KPSessionPhotoBrowserDelegate& editor) { editor.photoBrowserMaskAtIndex(index); });
}

bool KPSessionViewController::dropInteractionCanHandleSession(DropInteraction&, const DropSession& session) {
  return session.canLoadImages();
}

void KPSessionViewController::dropInteractionPerformDrop(DropInteraction&, const DropSession& session) {
  std::weak_ptr<KPSessionViewController> weak = self();
  // The handler closes the controller for the first image it delivers. With three images dropped,
  // the first sets closing_ and the other two return at the check in closeForNewDocument.
  session.loadImages(
      [weak](plat::graphics::Image image) {
        if (const auto controller = weak.lock()) {
          controller->closeForNewDocument(
              false, [image = std::move(image)](KPSessionPhotoBrowserDelegate& editor) {
                editor.photoBrowserLoadImageWithCropRectFixedSize(image, {0, 0, 1, 1}, std::nullopt);
              });
        }
      },
      [](const std::filesystem::path&) { oZInfoView::showMessage(L("This file cannot be opened")); });
}
