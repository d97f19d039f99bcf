/*
 * Asks SDL for a window's system handles and passes them on only if the window belongs to X11.
 */
#include "platform/ui/NativeWindowHandle.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace plat::ui {

std::optional<NativeWindowHandle> NativeWindowHandle::x11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query, which fails without it.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return NativeWindowHandle{info.info.x11.display, static_cast<unsigned long>(info.info.x11.window)};
}

}  // namespace plat::ui
