#pragma once

// The confirmations and choices of the sessions screens: an action sheet
// presented by the top-most controller, in a popover from the view that
// asked on tablets.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/Forward.h"

class KPSessionActionSheet {
 public:
  struct Choice {
    std::string title;
    plat::ui::AlertActionStyle style = plat::ui::AlertActionStyle::Default;
    std::function<void()> action;
  };

  // False when nothing could present it.
  static bool present(const std::string& title, const std::string& message,
                      const std::vector<Choice>& choices, const std::shared_ptr<plat::ui::View>& source);
  // "Cancel" (doing nothing) and one destructive choice.
  static bool confirm(const std::string& title, const std::string& message, const std::string& confirmTitle,
                      std::function<void()> confirmed, const std::shared_ptr<plat::ui::View>& source);
};
