// An X error that says the editor's window is gone marks it gone (the run
// loop then closes as for a close request) instead of reaching Xlib's
// handler, which would end the process with nothing saved; other errors go
// on as before, and after the window is gone its teardown's errors are
// taken too.

#include <gtest/gtest.h>

#include "platform/ui/WindowSystemErrors.h"

namespace plat::ui {
namespace {

// Xlib's error codes.
constexpr int kBadWindow = 3;
constexpr int kBadMatch = 8;
constexpr int kBadDrawable = 9;

TEST(WindowSystemErrorsTest, OnlyTheWatchedWindowGoneCountsAsAClose) {
  constexpr unsigned long kWindow = 0x4200007;
  for (const int goneCode : {kBadWindow, kBadDrawable}) {
    const auto errors = WindowSystemErrors::install(kWindow);
    EXPECT_FALSE(WindowSystemErrors::take(kBadWindow, kWindow + 1)) << "another window's error goes on";
    EXPECT_FALSE(WindowSystemErrors::take(kBadMatch, kWindow)) << "an error that does not say it is gone";
    EXPECT_FALSE(errors->windowGone());
    EXPECT_TRUE(WindowSystemErrors::take(goneCode, kWindow));
    EXPECT_TRUE(errors->windowGone());
    EXPECT_TRUE(WindowSystemErrors::take(kBadMatch, kWindow + 1)) << "the teardown's errors are expected";
  }
  EXPECT_TRUE(WindowSystemErrors::take(kBadMatch, kWindow + 1)) << "closing the video system still meets it";
}

}  // namespace
}  // namespace plat::ui
