#pragma once

// Errors the X window system reports about the editor's window. Xlib's own
// handler ends the process on any error, with nothing saved. While a window
// is watched, an error that says it is gone (BadWindow or BadDrawable for
// it: the window destroyed from outside) only marks it gone, so that the run
// loop takes it as a close and the editor saves what a close saves and
// returns from main; the errors its teardown brings after that are expected
// and ignored, to the end of the process. Any other error goes on to the
// handler that was in place before. One window at a time; Xlib calls the
// handler on the thread whose call failed, so the marks are atomic.
//
// The handler is the process's from takeForProcess() on. SDL's video system
// keeps the handler it finds when it starts and puts that one back before
// it closes its display, which is when the last errors about a window that
// is gone arrive: taken before SDL starts, the handler put back is this one.

#include <memory>

namespace plat::ui {

class WindowSystemErrors {
 public:
  // Puts the handler in place, once; call it before anything starts SDL's
  // video system.
  static void takeForProcess();

  // Watches `x11Window` until the object goes (unless the window is gone:
  // then its errors stay expected). Takes the handler if it is not taken yet.
  static std::unique_ptr<WindowSystemErrors> watch(unsigned long x11Window);
  ~WindowSystemErrors();
  WindowSystemErrors(const WindowSystemErrors&) = delete;
  WindowSystemErrors& operator=(const WindowSystemErrors&) = delete;

  bool windowGone() const;

  // What the handler does with one error: true when it is taken here (the
  // window is, or now counts as, gone), false when it goes on.
  static bool take(int errorCode, unsigned long resourceId);

 private:
  explicit WindowSystemErrors(unsigned long x11Window);
};

}  // namespace plat::ui
