#include "screens/KPWhatsNewController.h"

#include "platform/foundation/Log.h"

void KPWhatsNewController::showInVCWithVcCompletion(const std::shared_ptr<plat::ui::ViewController>& vc,
                                                    std::function<void()> completion) {
  plat::logInfo("No what's-new pages to show{}", vc ? "" : " (no controller)");
  if (completion) completion();
}
