/*
 * Builds a zero-initialised X11 message in which just the subsystem, the event type and the server
 * time are filled in, the time in that type's own union member.
 */
#include "support/WindowSystemMessages.h"

#include <SDL2/SDL_syswm.h>

std::shared_ptr<SDL_SysWMmsg> x11PointerMessage(PointerMessage kind, uint32_t serverMilliseconds) {
  auto message = std::make_shared<SDL_SysWMmsg>();
  message->subsystem = SDL_SYSWM_X11;
  XEvent& event = message->msg.x11.event;
  if (kind == PointerMessage::Motion) {
    event.type = MotionNotify;
    event.xmotion.time = serverMilliseconds;
  } else {
    event.type = ButtonPress;
    event.xbutton.time = serverMilliseconds;
  }
  return message;
}
