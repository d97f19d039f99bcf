#pragma once

// The X11 handles behind an SDL window, kept apart because the X11 headers
// define macros (None, Bool, ...) that clash with ordinary names.

#include <optional>

struct SDL_Window;

namespace plat::ui {

struct NativeWindowHandle {
  void* x11Display = nullptr;
  unsigned long x11Window = 0;

  // Null for windows that are not X11 windows (Wayland, SDL's dummy driver).
  static std::optional<NativeWindowHandle> x11Of(SDL_Window* window);
};

}  // namespace plat::ui
