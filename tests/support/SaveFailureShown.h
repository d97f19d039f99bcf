#pragma once

// Whether the save-failure alert is on screen: presented, its view in the
// window, shown and opaque. Its message, or "" when it is not.

#include <memory>
#include <string>

#include "platform/ui/AlertController.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"
#include "uikit/KPSaveFailureAlert.h"

namespace testsupport {

inline std::string saveFailureShown() {
  const auto alert = KPSaveFailureAlert::current();
  if (!alert || !alert->isViewLoaded()) return "";
  for (auto view = alert->view(); view; view = view->superview())
    if (view->isHidden() || view->alpha() < 0.99) return "";
  return alert->view()->window() ? alert->message() : "";
}

// Closes the alert as its button does.
inline void closeSaveFailure() {
  if (const auto alert = KPSaveFailureAlert::current()) alert->pressAction(alert->actions().front());
}

// Lets the alert come up, reads what it says on screen, and closes it, so
// that the test's next touches reach the screen under it.
inline std::string readAndCloseSaveFailure(plat::ui::HeadlessDriver& driver) {
  driver.advance(0.5);
  const std::string shown = saveFailureShown();
  closeSaveFailure();
  driver.advance(0.5);
  return shown;
}

}  // namespace testsupport
