/*
 * Carries a failure message to the main queue and tries to present it there, scheduling itself
 * again with one retry fewer while no screen accepts it. A weak reference to the last alert
 * presented keeps a second one from stacking on it without owning it.
 */
#include "uikit/KPSaveFailureAlert.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/ui/AlertController.h"

namespace ui = plat::ui;

namespace {

std::weak_ptr<ui::AlertController>& openAlert() {
  static plat::ProcessCache<std::weak_ptr<ui::AlertController>> alert;
  return *alert;
}

}  // namespace

void KPSaveFailureAlert::show(const std::string& message) {
  plat::logError("Save failure shown to the user: {}", message);
  plat::DispatchQueue::main().async([message] { present(message, kRetries); });
}

std::shared_ptr<ui::AlertController> KPSaveFailureAlert::current() {
  const auto alert = openAlert().lock();
  // The alert object can outlive its time on screen if something still holds it, so it must also
  // have a presenter to count as open.
  return alert && alert->presentingViewController() ? alert : nullptr;
}

void KPSaveFailureAlert::present(const std::string& message, int retriesLeft) {
  if (const auto open = current()) {
    plat::logInfo("The alert \"{}\" is open; \"{}\" is not shown over it", open->message(), message);
    return;
  }
  auto alert = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L(kTitle), message, ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::actionWithTitleStyleHandler(L("OK"), ui::AlertActionStyle::Cancel, {}));
  const auto top = ui::ViewController::topMostController();
  if (top && top->presentViewControllerAnimatedCompletion(alert, true)) {
    openAlert() = alert;
    return;
  }
  if (retriesLeft == 0) {
    plat::logError("No screen could show \"{}\"", message);
    return;
  }
  // Each attempt looks for an open alert and the top screen afresh. With 20 retries 0.25 s apart,
  // the message is given up after about 5 s.
  plat::DispatchQueue::main().after(kRetryDelay,
                                    [message, retriesLeft] { present(message, retriesLeft - 1); });
}
