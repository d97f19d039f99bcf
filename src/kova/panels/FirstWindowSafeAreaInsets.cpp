/*
 * Reads the insets afresh from the key window's screen at each call.
 */
#include "kova/panels/FirstWindowSafeAreaInsets.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

plat::ui::EdgeInsets firstWindowSafeAreaInsets() {
  const auto window = plat::ui::Application::shared().keyWindow();
  return window ? window->screen().safeAreaInsets() : plat::ui::EdgeInsets{};
}
