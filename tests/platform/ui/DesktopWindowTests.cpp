#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopWindow.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "support/WindowSystemMessages.h"

using namespace plat;
using namespace plat::ui;

namespace {

class TouchLog : public View {
 protected:
  using View::View;
  TouchLog() = default;

 public:
  std::vector<Point> began;
  // The times of the events that began and moved touches.
  std::vector<double> times;
  void touchesBeganWithEvent(const TouchList& touches, const Event& event) override {
    for (const auto& t : touches) began.push_back(t->locationInView(this));
    times.push_back(event.timestamp());
  }
  void touchesMovedWithEvent(const TouchList&, const Event& event) override {
    times.push_back(event.timestamp());
  }
};

class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's off-screen driver: no display needed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    desktop = DesktopWindow::create(driver.windowPointer(), {.hidden = true, .size = Size{320, 240}});
    if (!desktop) GTEST_SKIP() << "SDL cannot open its dummy video driver here";
  }

  HeadlessDriver driver{{.size = {320, 240}}};
  std::unique_ptr<DesktopWindow> desktop;
};

void push(SDL_Event event) {
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The window system's message for a pointer event, as SDL hands it over
// just before the events it makes of it.
void pushServerStamp(PointerMessage kind, uint32_t serverMilliseconds) {
  const auto message = x11PointerMessage(kind, serverMilliseconds);
  SDL_Event event{};
  event.type = SDL_SYSWMEVENT;
  event.syswm.msg = message.get();  // SDL keeps a copy
  push(event);
}

// A left-button press at (110, 120), one click.
SDL_Event leftPress() {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 110;
  down.button.y = 120;
  down.button.clicks = 1;
  return down;
}

}  // namespace

TEST_F(DesktopWindowTest, PresentsOnlyAfterChanges) {
  EXPECT_EQ(driver.screen().bounds(), Rect(0, 0, 320, 240));
  EXPECT_TRUE(desktop->presentIfChanged());
  EXPECT_FALSE(desktop->presentIfChanged());
  driver.window().setBackgroundColor(graphics::Color::white());
  EXPECT_TRUE(desktop->presentIfChanged());
  EXPECT_FALSE(desktop->presentIfChanged());
  // An uncovered window has lost its pixels: the frame is shown again.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  push(exposed);
  desktop->pumpEvents();
  EXPECT_TRUE(desktop->presentIfChanged());
  EXPECT_FALSE(desktop->presentIfChanged());
}

TEST_F(DesktopWindowTest, MouseClicksBecomeTouchesAndQuitEndsTheRun) {
  auto view = View::make<TouchLog>(Rect{100, 100, 50, 50});
  driver.window().addSubview(view);
  const SDL_Event down = leftPress();
  push(down);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  push(up);
  EXPECT_TRUE(desktop->pumpEvents());
  EXPECT_EQ(view->began, (std::vector<Point>{{10, 20}}));

  struct Opener : ApplicationDelegate {
    std::vector<std::string> opened;
    bool applicationOpenURLOptions(Application&, const std::string& url, const Value&) override {
      opened.push_back(url);
      return true;
    }
  };
  auto opener = std::make_shared<Opener>();
  Application::shared().setDelegate(opener);
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/tmp/picture.png");
  push(drop);
  SDL_Event dropped{};
  dropped.type = SDL_DROPCOMPLETE;
  push(dropped);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_FALSE(desktop->pumpEvents());
  EXPECT_TRUE(desktop->isCloseRequested());
  EXPECT_EQ(opener->opened, std::vector<std::string>{"file:///tmp/picture.png"});
}

// A click whose release waited in the queue while the main thread was busy
// past the long-press time is still a tap: the release happened first, so the
// loop hands it over before the long-press timer runs.
TEST_F(DesktopWindowTest, AClickThatWaitedWhileTheLoopWasBusyIsStillATap) {
  desktop->attachToMainRunLoop();
  auto view = View::make<View>(Rect{100, 100, 50, 50});
  driver.window().addSubview(view);
  int taps = 0, pressesBegun = 0;
  view->addGestureRecognizer(GestureRecognizer::make<TapGestureRecognizer>([&](GestureRecognizer& tap) {
    if (tap.state() == GestureState::Ended) ++taps;
  }));
  view->addGestureRecognizer(
      GestureRecognizer::make<LongPressGestureRecognizer>([&](GestureRecognizer& press) {
        if (press.state() == GestureState::Began) ++pressesBegun;
      }));
  const SDL_Event down = leftPress();
  push(down);
  RunLoop::main().runPending();
  // The release arrives at once, but the thread is busy for two seconds (a
  // long frame) before it looks at the queue again.
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  push(up);
  driver.advance(2);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(pressesBegun, 0);
}

// Moves that queued while the thread was busy drawing keep the spacing the
// window system stamped on them, not the one moment they were read.
TEST_F(DesktopWindowTest, PointerEventsCarryTheWindowSystemsTimes) {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  auto view = View::make<TouchLog>(Rect{100, 100, 50, 50});
  driver.window().addSubview(view);
  const SDL_Event down = leftPress();
  // SDL stamps reads on ticks of its own, which run on beside the test's
  // clock: the press is read some way into a 0.1 s pause, before the clock's
  // reading, so that it is not held back to it.
  desktop->pumpEvents();
  driver.advance(0.1);
  pushServerStamp(PointerMessage::ButtonPress, 1000);
  push(down);
  desktop->pumpEvents();
  // Both moves are read together, 0.2 s after the press.
  driver.advance(0.2);
  desktop->pumpEvents();
  for (const auto& [serverMilliseconds, x] : {std::pair{1016u, 112}, {1033u, 114}}) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = x;
    move.motion.y = 120;
    move.motion.state = SDL_BUTTON_LMASK;
    pushServerStamp(PointerMessage::Motion, serverMilliseconds);
    push(move);
  }
  desktop->pumpEvents();
  ASSERT_EQ(view->times.size(), 3u);
  EXPECT_NEAR(view->times[1] - view->times[0], 0.016, 1e-6);
  EXPECT_NEAR(view->times[2] - view->times[1], 0.017, 1e-6);
}

TEST_F(DesktopWindowTest, ResizingTheWindowResizesTheScreenAndItsOrientation) {
  SDL_Window* window = SDL_GetWindowFromID(1);
  if (!window) GTEST_SKIP() << "the dummy driver keeps no window list";
  EXPECT_EQ(driver.screen().orientation(), InterfaceOrientation::Landscape);
  SDL_SetWindowSize(window, 200, 400);
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  push(resized);
  desktop->pumpEvents();
  EXPECT_EQ(driver.screen().bounds(), Rect(0, 0, 200, 400));
  EXPECT_EQ(driver.screen().orientation(), InterfaceOrientation::Portrait);
  EXPECT_EQ(driver.window().frame(), Rect(0, 0, 200, 400));
}

namespace {

TEST_F(DesktopWindowTest, PasteboardTextGoesThroughTheDesktopClipboard) {
  auto& pasteboard = photos::Pasteboard::general();
  pasteboard.setString("from us");
  char* text = SDL_GetClipboardText();
  EXPECT_STREQ(text, "from us");
  SDL_free(text);
  const int64_t before = pasteboard.changeCount();
  SDL_SetClipboardText("from another program");
  EXPECT_EQ(pasteboard.string(), "from another program");
  EXPECT_GT(pasteboard.changeCount(), before);
  // Images stay in the program until the clipboard's text changes.
  ASSERT_TRUE(pasteboard.setImage(graphics::Image::withColor(graphics::Color::white())));
  EXPECT_TRUE(pasteboard.hasImages());
  SDL_SetClipboardText("newer");
  EXPECT_FALSE(pasteboard.hasImages());
  pasteboard.setBackend(nullptr);
}

}  // namespace
