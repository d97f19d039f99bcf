#pragma once

// What the top bars of a running feature and of the selection brush share:
// the layer toggle that shows whether the canvas shows the current layer
// alone, and the quarter turns of their buttons with the device.

#include <memory>
#include <vector>

#include "platform/ui/Button.h"

namespace plat::ui {
class Label;
}

class KPTopBarButtons {
 public:
  static constexpr double kToggleAnimation = 0.2;
  static constexpr double kTurnAnimation = 0.3;

  // "viewSingleLayer" in the primary colour while the canvas shows the
  // current layer alone, "viewFullStack" in the light white otherwise.
  static void refreshToggle(plat::ui::Button& toggle, bool animated);
  // +90 degrees for orientation 3, none for 1, -90 degrees for any other.
  static void turn(const std::vector<std::shared_ptr<plat::ui::Button>>& buttons, int64_t orientation,
                   bool animated);
  // The bar's views, 44 points tall: cancel and the layer toggle on the left,
  // the name in the middle, the tutorial button (when asked for) and accept on
  // the right.
  struct Bar {
    std::shared_ptr<plat::ui::View> root;
    std::shared_ptr<plat::ui::Label> name;
    std::shared_ptr<plat::ui::Button> cancel;
    std::shared_ptr<plat::ui::Button> toggle;
    std::shared_ptr<plat::ui::Button> accept;
    std::shared_ptr<plat::ui::Button> tutorial;
  };
  static constexpr double kBarHeight = 44;
  static Bar makeBar(bool withTutorial);
  // A 32-point button with a resource image (a log line when it is missing).
  static std::shared_ptr<plat::ui::Button> makeButton(double x, double y, const char* image);
  // A tap calls `action` on `bar` while the bar lives.
  template <typename Bar>
  static void onTap(plat::ui::Button& button, const std::weak_ptr<Bar>& bar, void (Bar::*action)()) {
    button.addTargetActionForControlEvents(
        &button,
        [bar, action](plat::ui::Control&) {
          if (auto self = bar.lock()) ((*self).*action)();
        },
        plat::ui::ControlEventTouchUpInside);
  }
};
