#pragma once

// Errors the X window system reports about the editor's window. Xlib's own
// handlers end the process on any error, with nothing saved. While a window
// is watched, an error that says it is gone (BadWindow or BadDrawable for
// it: the window destroyed from outside) only marks it gone, and so does the
// loss of its connection (the window system closing it, as xkill does):
// the run loop then takes it as a close, and the editor saves what a close
// saves and returns from main. The errors its teardown brings after that are
// expected and ignored, to the end of the process; the calls it makes on a
// lost connection return at once. Any other error, and the loss of any
// other connection, goes on to the handler that was in place before. One
// window at a time; Xlib calls the handlers on the thread whose call failed,
// so the marks are atomic.
//
// The handlers are the process's from takeForProcess() on. SDL's video
// system keeps the error handler it finds when it starts and puts that one
// back before it closes its display, which is when the last errors about a
// window that is gone arrive: taken before SDL starts, the handler put back
// is this one.

#include <memory>

namespace plat::ui {

class WindowSystemErrors {
 public:
  // Puts the handlers in place, once; call it before anything starts SDL's
  // video system.
  static void takeForProcess();

  // Watches `x11Window` on the connection `x11Display` (an Xlib Display*)
  // until the object goes (unless the window is gone: then its errors stay
  // expected). Takes the handlers if they are not taken yet.
  static std::unique_ptr<WindowSystemErrors> watch(unsigned long x11Window, void* x11Display);
  ~WindowSystemErrors();
  WindowSystemErrors(const WindowSystemErrors&) = delete;
  WindowSystemErrors& operator=(const WindowSystemErrors&) = delete;

  // The window is gone, or its connection is.
  bool windowGone() const;
  // The watched window's connection is gone, for good: nothing may wait for
  // an answer from the window system any more (SDL's video system must not
  // be closed), and the process ends.
  static bool connectionLost();

  // What the handler does with one error: true when it is taken here (the
  // window is, or now counts as, gone), false when it goes on.
  static bool take(int errorCode, unsigned long resourceId);

 private:
  WindowSystemErrors(unsigned long x11Window, void* x11Display);
};

}  // namespace plat::ui
