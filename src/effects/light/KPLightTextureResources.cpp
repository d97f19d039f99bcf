/*
 * Finds the file of a light texture, either in the app bundle or in a pack that may have to be
 * downloaded first. Creation starts a check for the pack, which ends in access, a network error or
 * a download. Meanwhile textureNotYetHere reports requests that came too early and puts up the
 * loading cover. Once the pack arrives, the handlers set resourcesAvailable_ and the load-again
 * mark, and if progress was being shown they remove the cover and ask for a render.
 */
#include "effects/light/KPLightTextureResources.h"

#include <fmt/format.h>

#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/media/ResourceRequest.h"
#include "platform/ui/AlertController.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

std::shared_ptr<KPLightTextureResources> KPLightTextureResources::create() {
  auto resources = std::shared_ptr<KPLightTextureResources>(new KPLightTextureResources());
  // Cannot move into the constructor: weak_from_this is empty until a shared_ptr owns the object,
  // and the handlers would then never reach it.
  resources->checkResourceNeedsDownload();
  return resources;
}

KPLightTextureResources::~KPLightTextureResources() {
  // Access is ended only if it was granted, which resourcesAvailable_ records.
  if (resourceRequest_ && resourcesAvailable_) resourceRequest_->endAccessingResources();
}

void KPLightTextureResources::checkResourceNeedsDownload() {
  resourceRequest_ = plat::media::ResourceRequest::create({kResourceTag});
  checkPending_ = true;
  resourceRequest_->conditionallyBeginAccessingResources([weak = weak_from_this()](bool available) {
    const auto self = weak.lock();
    if (!self) return;
    if (available) {
      self->resourcesAvailable_ = true;
      // Makes the next takeHadToDownloadTexture answer true, so that textures left blank can be
      // loaded again.
      self->hadToDownloadTexture_ = true;
      // A pack texture asked for before this answer put the cover up.
      if (self->showProgress_) self->uncoverAndRender();
    } else if (!oZCommon::isNetworkAvailableSilent()) {
      self->resourcesLoadNetworkError_ = true;
      if (self->showProgress_) oZAppCoverView::uncover();
    } else {
      // The download is started from the main queue, not from inside the request's own handler,
      // and is dropped if the object has gone by then.
      plat::DispatchQueue::main().async([weak] {
        if (const auto again = weak.lock()) again->initResourceDownload();
      });
      return;  // still pending until the download ends
    }
    self->checkPending_ = false;
  });
}

// Runs the download on the request that the check created, so checkResourceNeedsDownload must come
// first. checkPending_ is cleared here, as the download starts.
void KPLightTextureResources::initResourceDownload() {
  checkPending_ = false;
  resourceRequest_->setProgressHandler([weak = weak_from_this()](double fraction) {
    const auto self = weak.lock();
    // Progress is ignored until a pack texture has been asked for and the cover is up.
    if (!self || !self->showProgress_) return;
    const std::string message = progressMessage(fraction);
    {
      // The text is written here and may be read on another thread through lastProgressMessage, so
      // both sides take the lock.
      std::lock_guard lock(self->messageMutex_);
      self->lastProgressMessage_ = message;
    }
    oZAppCoverView::updateMessage(message);
    self->hadToDownloadTexture_ = true;
  });
  resourceRequest_->beginAccessingResources(
      [weak = weak_from_this()](const std::optional<std::string>& error) {
        const auto self = weak.lock();
        if (!self) return;
        if (error) {
          if (self->showProgress_) oZAppCoverView::uncover();
          self->resourcesLoadError_ = true;
          // The text is copied into the closure because the handler's error argument may be gone
          // when the main queue runs it.
          plat::DispatchQueue::main().async([description = *error] { displayError(description); });
          return;
        }
        // Set before the render is requested, so that the new pass finds the pack's paths.
        self->resourcesAvailable_ = true;
        self->hadToDownloadTexture_ = true;
        if (self->showProgress_) self->uncoverAndRender();
      });
}

void KPLightTextureResources::uncoverAndRender() {
  oZAppCoverView::uncover();
  plat::DispatchQueue::main().async([] {
    if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
  });
}

// Gives a percentage with two decimals and no percent sign: 0.1234 becomes 12.34 and 1 becomes
// 100.00.
std::string KPLightTextureResources::progressMessage(double fraction) {
  return fmt::format("{:2.2f}", fraction * 100);
}

std::string KPLightTextureResources::lastProgressMessage() const {
  std::lock_guard lock(messageMutex_);
  return lastProgressMessage_;
}

void KPLightTextureResources::displayError(const std::string& description) {
  const auto top = oZUtility::topMostController();
  // With no controller to present on, the error is dropped without an alert.
  if (!top) return;
  namespace ui = plat::ui;
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L(kErrorTitle), description, ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(L("Okay"), ui::AlertActionStyle::Default));
  top->presentViewControllerAnimatedCompletion(alert, true);
}

std::optional<std::filesystem::path> KPLightTextureResources::pathForTexture(const std::string& name,
                                                                             int index) const {
  // Indices 0 to 4 come from the bundle; 5 is the first that needs the pack.
  if (index < kBuiltInCount) return plat::Bundle::pathForResource(name, "jpg", kBuiltInFolder);
  if (!resourcesAvailable_) return std::nullopt;
  return resourceRequest_->pathForResource(name, "jpg");
}

void KPLightTextureResources::coverWithLoading() {
  oZAppCoverView::coverAppWithMessageShowActivity(L(kLoadingMessage), true);
  showProgress_ = true;
}

// Safe to call repeatedly: an existing cover or a load error ends it early, though the load-again
// mark is still set. After a network error it shows the offline message, or, once the network is
// back, clears the error, covers the app and repeats the whole check after a short delay.
void KPLightTextureResources::textureNotYetHere() {
  hadToDownloadTexture_ = true;
  if (oZAppCoverView::isCovered() || resourcesLoadError_) return;
  if (!resourcesLoadNetworkError_) {
    coverWithLoading();
    return;
  }
  if (!oZCommon::isNetworkAvailableSilent()) {
    oZInfoView::showMessage(L(kOfflineMessage));
    return;
  }
  resourcesLoadNetworkError_ = false;
  coverWithLoading();
  plat::DispatchQueue::main().after(kRetryDelay, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->checkResourceNeedsDownload();
  });
}
