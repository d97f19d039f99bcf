#pragma once

// The application's only window. It behaves as a plain window; the touch
// markers it shows while the tap-indicator preference is on come with the
// rest of the UI kit.

#include <memory>

#include "platform/ui/Window.h"

class NRWindow : public plat::ui::Window {
 public:
 protected:
  explicit NRWindow(std::shared_ptr<plat::ui::Screen> screen);
};
