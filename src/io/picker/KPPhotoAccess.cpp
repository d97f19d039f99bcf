/*
 * Runs a callback once photo access is granted, or shows an alert when it is refused. A status
 * already decided is handled at once; otherwise the system is asked and a repeating timer polls
 * the shared answer until it arrives. One request is watched at a time.
 */
#include "io/picker/KPPhotoAccess.h"

#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"

using plat::photos::AuthorizationStatus;
namespace ui = plat::ui;

namespace {

// Limited access, where the user shares only chosen photos, counts as granted.
bool isGranted(AuthorizationStatus status) {
  return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Limited;
}

}  // namespace

KPPhotoAccess::~KPPhotoAccess() {
  stop();
}

void KPPhotoAccess::requestThen(std::function<void()> granted) {
  // A new request drops the callback and timer of one still waiting.
  stop();
  const auto library = plat::photos::PhotoLibrary::shared();
  const AuthorizationStatus status =
      library->authorizationStatusForAccessLevel(plat::photos::AccessLevel::ReadWrite);
  if (isGranted(status)) {
    answer_->store(1);
    if (granted) granted();
    return;
  }
  if (status != AuthorizationStatus::NotDetermined) {
    answer_->store(0);
    showRefusal();
    return;
  }
  // -1 means no answer yet, 0 refused and 1 granted; check keeps waiting while the value is
  // negative.
  answer_->store(-1);
  granted_ = std::move(granted);
  timer_ = plat::Timer::scheduled(kWatchInterval, true, [this](plat::Timer&) { check(); });
  // The handler holds the answer, not this object, so it can still fire after the object is gone.
  library->requestAuthorizationForAccessLevel(
      plat::photos::AccessLevel::ReadWrite,
      [answer = answer_](AuthorizationStatus given) { answer->store(isGranted(given) ? 1 : 0); });
}

void KPPhotoAccess::check() {
  const int given = answer_->load();
  if (given < 0) return;
  // Moved out first because stop clears granted_; with the timer already stopped, the callback may
  // start a new request.
  auto granted = std::move(granted_);
  stop();
  if (given == 1) {
    if (granted) granted();
  } else {
    showRefusal();
  }
}

void KPPhotoAccess::stop() {
  granted_ = nullptr;
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

void KPPhotoAccess::showRefusal() {
  const auto top = oZUtility::topMostController();
  if (!top) return;
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Permission"),
      L("You have not granted permission to access your photos. Please go to your device's Settings "
        "app->Privacy->Photos to grant permission."),
      ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(L("Okay"), ui::AlertActionStyle::Default));
  top->presentViewControllerAnimatedCompletion(alert, true);
}
