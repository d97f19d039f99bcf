#pragma once

// Drives the interface without a display, for tests: a screen of a chosen
// size, idiom and scale; a key window on it; the main run loop on a fresh
// virtual clock; synthetic touches and gestures at screen points or on
// views; screenshots to PNG; views found by identifier or label text.
//
// Gestures are sent as events one frame (1/60 s of virtual time) apart, and
// time is advanced between them so timers (long press, multi-tap) run.
// One driver at a time; it takes over the main loop and the application.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchSynthesizer.h"
#include "platform/ui/Window.h"

namespace plat::ui {

struct HeadlessScreenOptions {
  Size size{1024, 768};
  InterfaceIdiom idiom = InterfaceIdiom::Tablet;
  double scale = 1;
};

class HeadlessDriver {
 public:
  static constexpr double kFrame = 1.0 / 60;

  explicit HeadlessDriver(HeadlessScreenOptions options = {});
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  Window& window() { return *window_; }
  std::shared_ptr<Window> windowPointer() { return window_; }
  Screen& screen() { return *screen_; }
  double now() const { return clock_->now(); }
  // Lets virtual time pass, running timers and display-link frames; as on
  // the desktop, each frame in which something changed lays the window out.
  void advance(double seconds);

  // Gestures at screen points.
  void tap(Point point, int taps = 1, int fingers = 1);
  void longPress(Point point, double seconds);
  // One finger along the path, `steps` moves between each pair of points.
  void drag(const std::vector<Point>& path, int steps = 5);
  // Two fingers about `center`, their distance going from `startDistance`
  // to `endDistance` while the line through them turns by `angle` radians.
  void pinch(Point center, double startDistance, double endDistance, double angle = 0, int steps = 10);
  void rotate(Point center, double distance, double angle, int steps = 10) {
    pinch(center, distance, distance, angle, steps);
  }
  // The same at a view's centre.
  void tapView(const View& view, int taps = 1);
  void longPressView(const View& view, double seconds);
  Point centerOfView(const View& view) const;

  // Single touches for tests that need finer control; ids are the driver's.
  int touchDown(Point point, int tapCount = 1);
  void touchMove(int id, Point point);
  // A move that happened at `happenedAt` on the run loop's clock and reaches
  // the window only now, as queued window events do: its event carries the
  // earlier time.
  void touchMoveHappenedAt(int id, Point point, double happenedAt);
  void touchUp(int id);
  void touchCancel(int id);
  // Several fingers in one event.
  std::vector<int> touchesDown(const std::vector<Point>& points);
  void touchesMove(const std::map<int, Point>& moves);
  void touchesUp(const std::vector<int>& ids);

  // Text typed and keys pressed, as the desktop's keyboard sends them: to
  // the first responder, then to the key commands; false when nobody took
  // them.
  bool typeText(const std::string& text);
  bool pressKey(Key key, uint32_t modifiers = 0);

  // The mouse and wheel as the desktop window maps them; each call is one
  // whole gesture, a frame between events.
  void wheel(Point point, WheelDelta delta, uint32_t modifiers = 0);
  void rightClick(Point point);
  void middleDrag(const std::vector<Point>& path, int steps = 5);
  void controlDrag(const std::vector<Point>& path, int steps = 5);
  // A drag with one button along the path, the button first held still at
  // the path's start for `holdStill` seconds.
  void mouseDrag(MouseButton button, const std::vector<Point>& path, int steps = 5, double holdStill = 0);

  // The desktop's mouse and keys one event at a time, for tests that time
  // them themselves.
  DesktopInput& desktopInput() { return *desktop_; }

  // The screen takes a new size, as the desktop window passes on a resize.
  void resizeScreen(Size size);

  // Taps the button of the action with this title on the alert or action
  // sheet that is top-most, then lets its dismissal run (the handler has
  // run on return); false when there is no such alert or button.
  bool pressAlertAction(const std::string& title);

  // Files dropped from the desktop at a screen point (see DropInteraction);
  // true when a view took them.
  bool dropFiles(const std::vector<std::filesystem::path>& files, Point point);

  // The window laid out and drawn at the screen's scale, on the CPU.
  graphics::Image screenshot();
  // The same through the GPU compositor the desktop window uses (canvas
  // textures included); the empty image without a GPU.
  graphics::Image compositedScreenshot();
  bool screenshotToPng(const std::filesystem::path& path);

  std::shared_ptr<View> findViewByIdentifier(const std::string& identifier);
  std::shared_ptr<View> findViewByLabel(const std::string& label);

 private:
  void sendMouseDrag(MouseButton button, uint32_t modifiers, const std::vector<Point>& path, int steps,
                     double holdStill);

  std::shared_ptr<VirtualClock> clock_;
  // When set, the time the next event says it happened.
  std::optional<double> eventTime_;
  TouchSynthesizer touches_;
  std::unique_ptr<DesktopInput> desktop_;
  std::shared_ptr<Screen> screen_;
  std::shared_ptr<Window> window_;
  std::unique_ptr<Compositor> compositor_;
  std::shared_ptr<DisplayLink> frames_;
  uint64_t laidOutChange_ = 0;
};

}  // namespace plat::ui
