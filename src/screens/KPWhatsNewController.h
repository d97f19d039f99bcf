#pragma once

// The what's-new sheet. Its pages are not part of the program yet, so there
// is nothing to show: the request is logged and the completion runs at once.

#include <functional>
#include <memory>

#include "platform/ui/Forward.h"

class KPWhatsNewController {
 public:
  static void showInVCWithVcCompletion(const std::shared_ptr<plat::ui::ViewController>& vc,
                                       std::function<void()> completion);
};
