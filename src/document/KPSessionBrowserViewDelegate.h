#pragma once

// What the sessions screen and its grid report to the controller that shows
// them.

#include <memory>
#include <string>

#include "platform/ui/Forward.h"

class KPSessionBrowserViewDelegate {
 public:
  virtual ~KPSessionBrowserViewDelegate() = default;
  virtual void createNewSession() = 0;
  virtual void someSessionsDeleted() = 0;
  virtual void currentSessionDeleted() = 0;
  // A tap on a session's cell outside selection mode.
  virtual void sessionSelectedFromView(const std::string& session,
                                       const std::shared_ptr<plat::ui::View>& view) = 0;
  virtual void photoBrowserViewCancelled() = 0;
};
