// An X error that says the editor's window is gone marks it gone (the run
// loop then closes as for a close request) instead of reaching Xlib's
// handler, which would end the process with nothing saved; other errors go
// on as before, and after the window is gone its teardown's errors are
// taken too, also once SDL's video system has put back the handler it found.

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "platform/ui/WindowSystemErrors.h"

namespace plat::ui {
namespace {

constexpr unsigned long kWindow = 0x4200007;

XErrorEvent errorAbout(unsigned long resource, int code) {
  XErrorEvent error{};
  error.resourceid = resource;
  error.error_code = static_cast<unsigned char>(code);
  return error;
}

XErrorHandler handlerInPlace() {
  const XErrorHandler current = XSetErrorHandler(nullptr);
  XSetErrorHandler(current);
  return current;
}

XErrorHandler xlibDefault() {
  const XErrorHandler current = XSetErrorHandler(nullptr);
  const XErrorHandler fallback = XSetErrorHandler(current);
  return fallback;
}

// SDL's video system: at its start it keeps the handler it finds and puts
// its own in front, which hands every error on to the kept one; before it
// closes its display it puts the kept one back.
XErrorHandler gKeptBySdl = nullptr;
int sdlSafetyNet(Display* display, XErrorEvent* error) {
  return gKeptBySdl ? gKeptBySdl(display, error) : 0;
}

TEST(WindowSystemErrorsTest, OnlyTheWatchedWindowGoneCountsAsAClose) {
  for (const int goneCode : {BadWindow, BadDrawable}) {
    const auto errors = WindowSystemErrors::watch(kWindow);
    EXPECT_FALSE(WindowSystemErrors::take(BadWindow, kWindow + 1)) << "another window's error goes on";
    EXPECT_FALSE(WindowSystemErrors::take(BadMatch, kWindow)) << "an error that does not say it is gone";
    EXPECT_FALSE(errors->windowGone());
    EXPECT_TRUE(WindowSystemErrors::take(goneCode, kWindow));
    EXPECT_TRUE(errors->windowGone());
    EXPECT_TRUE(WindowSystemErrors::take(BadMatch, kWindow + 1)) << "the teardown's errors are expected";
  }
  EXPECT_TRUE(WindowSystemErrors::take(BadMatch, kWindow + 1)) << "closing the video system still meets it";
}

// The order of the editor's start: the handler is taken, then SDL starts,
// then the window is watched; the window goes, and SDL quits.
TEST(WindowSystemErrorsTest, TheHandlerSdlPutsBackAtItsQuitStillTakesTheGoneWindowsErrors) {
  WindowSystemErrors::takeForProcess();
  gKeptBySdl = XSetErrorHandler(sdlSafetyNet);
  ASSERT_NE(gKeptBySdl, xlibDefault());
  const auto errors = WindowSystemErrors::watch(kWindow);
  XErrorEvent gone = errorAbout(kWindow, BadWindow);
  EXPECT_EQ(handlerInPlace()(nullptr, &gone), 0);
  EXPECT_TRUE(errors->windowGone());

  XSetErrorHandler(gKeptBySdl);
  const XErrorHandler afterQuit = handlerInPlace();
  ASSERT_NE(afterQuit, xlibDefault()) << "Xlib's handler would end the process at the next error";
  XErrorEvent late = errorAbout(kWindow, BadWindow);
  EXPECT_EQ(afterQuit(nullptr, &late), 0);
  WindowSystemErrors::takeForProcess();
  EXPECT_EQ(handlerInPlace(), afterQuit) << "taken once";
}

}  // namespace
}  // namespace plat::ui
