#include "uikit/oZAppCoverView.h"

#include "platform/foundation/Log.h"

void oZAppCoverView::coverAppWithMessageShowActivity(const std::string& message, bool showActivity) {
  plat::logInfo("Cover: {}{}", message, showActivity ? " (busy)" : "");
}

void oZAppCoverView::uncover() {
  plat::logDebug("Cover removed");
}
