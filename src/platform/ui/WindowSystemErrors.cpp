#include "platform/ui/WindowSystemErrors.h"

#include <X11/Xlib.h>

#include <atomic>

#include "platform/foundation/Log.h"

namespace plat::ui {

namespace {

std::atomic<unsigned long> gWatched{0};
std::atomic<bool> gGone{false};
XErrorHandler gPrevious = nullptr;

int handleXError(Display* display, XErrorEvent* error) {
  if (WindowSystemErrors::take(error->error_code, error->resourceid)) return 0;
  return gPrevious ? gPrevious(display, error) : 0;
}

}  // namespace

bool WindowSystemErrors::take(int errorCode, unsigned long resourceId) {
  if (gGone.load()) return true;
  const unsigned long watched = gWatched.load();
  if (watched == 0 || resourceId != watched || (errorCode != BadWindow && errorCode != BadDrawable))
    return false;
  gGone.store(true);
  return true;
}

std::unique_ptr<WindowSystemErrors> WindowSystemErrors::install(unsigned long x11Window) {
  return std::unique_ptr<WindowSystemErrors>(new WindowSystemErrors(x11Window));
}

WindowSystemErrors::WindowSystemErrors(unsigned long x11Window) {
  gGone.store(false);
  gWatched.store(x11Window);
  // A handler left by an earlier window that went is ours already.
  if (const XErrorHandler previous = XSetErrorHandler(handleXError); previous != handleXError)
    gPrevious = previous;
}

WindowSystemErrors::~WindowSystemErrors() {
  // Closing the video system still talks about a window that is gone, so
  // the handler then stays for the rest of the process.
  if (gGone.load()) return;
  XSetErrorHandler(gPrevious);
  gPrevious = nullptr;
  gWatched.store(0);
  gGone.store(false);
}

bool WindowSystemErrors::windowGone() const {
  return gGone.load();
}

}  // namespace plat::ui
