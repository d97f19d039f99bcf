#include "platform/ui/WindowSystemErrors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

#include "platform/foundation/Log.h"

namespace plat::ui {

namespace {

std::atomic<unsigned long> gWatched{0};
std::atomic<Display*> gWatchedDisplay{nullptr};
std::atomic<bool> gGone{false};
std::atomic<bool> gConnectionLost{false};
XErrorHandler gPrevious = nullptr;
XIOErrorHandler gPreviousIO = nullptr;

int handleXError(Display* display, XErrorEvent* error) {
  if (WindowSystemErrors::take(error->error_code, error->resourceid)) return 0;
  return gPrevious ? gPrevious(display, error) : 0;
}

// Xlib's own handler for a lost connection reports it and ends the process.
// For the watched connection the loss is marked instead, and the exit
// handler below, which Xlib calls next, returns: Xlib then answers every
// later call on that connection at once.
int handleIOError(Display* display) {
  if (display != nullptr && display == gWatchedDisplay.load()) {
    if (!gConnectionLost.exchange(true))
      logWarning("WindowSystemErrors : the window system closed the connection to {}",
                 DisplayString(display));
    gGone.store(true);
    return 0;
  }
  return gPreviousIO ? gPreviousIO(display) : 0;
}

void returnFromIOError(Display*, void*) {}

}  // namespace

void WindowSystemErrors::takeForProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    gPrevious = XSetErrorHandler(handleXError);
    gPreviousIO = XSetIOErrorHandler(handleIOError);
  });
}

bool WindowSystemErrors::take(int errorCode, unsigned long resourceId) {
  if (gGone.load()) return true;
  const unsigned long watched = gWatched.load();
  if (watched == 0 || resourceId != watched || (errorCode != BadWindow && errorCode != BadDrawable))
    return false;
  gGone.store(true);
  return true;
}

std::unique_ptr<WindowSystemErrors> WindowSystemErrors::watch(unsigned long x11Window, void* x11Display) {
  takeForProcess();
  return std::unique_ptr<WindowSystemErrors>(new WindowSystemErrors(x11Window, x11Display));
}

WindowSystemErrors::WindowSystemErrors(unsigned long x11Window, void* x11Display) {
  gGone.store(false);
  gConnectionLost.store(false);
  gWatched.store(x11Window);
  auto* display = static_cast<Display*>(x11Display);
  gWatchedDisplay.store(display);
  if (display) XSetIOErrorExitHandler(display, returnFromIOError, nullptr);
}

WindowSystemErrors::~WindowSystemErrors() {
  // Closing the video system still talks about a window that is gone, and
  // on a connection that is gone.
  if (gGone.load()) return;
  gWatched.store(0);
  gWatchedDisplay.store(nullptr);
}

bool WindowSystemErrors::windowGone() const {
  return gGone.load();
}

bool WindowSystemErrors::connectionLost() {
  return gConnectionLost.load();
}

}  // namespace plat::ui
