#pragma once

// X11 pointer messages as SDL hands them over as window-system events, made
// here so that Xlib's macros stay out of the tests that push them.

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <memory>

enum class PointerMessage { ButtonPress, Motion };

std::shared_ptr<SDL_SysWMmsg> x11PointerMessage(PointerMessage kind, uint32_t serverMilliseconds);
