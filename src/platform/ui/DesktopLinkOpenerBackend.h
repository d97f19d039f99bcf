#pragma once

// Links go to the handlers the desktop registers for their scheme
// ("x-scheme-handler/<scheme>" in the XDG MIME associations), found and
// launched through GIO. Nothing runs a shell: the URL reaches the handler as
// one argument.

#include "platform/ui/LinkOpenerBackend.h"

namespace plat::ui {

class DesktopLinkOpenerBackend : public LinkOpenerBackend {
 public:
  bool canOpenURL(const std::string& url) override;
  bool openURL(const std::string& url) override;
};

}  // namespace plat::ui
