#include "uikit/oZInfoView.h"

#include "platform/foundation/Log.h"

void oZInfoView::showMessage(const std::string& message) {
  plat::logInfo("Toast: {}", message);
}
