#pragma once

// Errors the X window system reports about the editor's window. Xlib's own
// handler ends the process on any error, with nothing saved. While this is
// installed, an error that says the window is gone (BadWindow or
// BadDrawable for it: the window destroyed from outside) only marks it
// gone, so that the run loop takes it as a close and the editor saves what
// a close saves and returns from main; the errors its teardown brings after
// that are expected and ignored. Any other error goes on to the handler
// installed before. One window at a time; Xlib calls the handler on the
// thread whose call failed, so the mark is atomic.

#include <memory>

namespace plat::ui {

class WindowSystemErrors {
 public:
  // Watches `x11Window` until the object goes (the previous handler back,
  // unless the window is gone: then it stays until the process ends).
  static std::unique_ptr<WindowSystemErrors> install(unsigned long x11Window);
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
