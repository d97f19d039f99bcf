/*
 * Plays scripted input into one window while moving a virtual clock, so a whole gesture runs
 * inside one call. Finger events go through the touch synthesizer, and mouse and key input through
 * the desktop input built on it, except typed text, which goes to the shared keyboard. Compound
 * gestures send an event, advance the main run loop, then send the next, which gives timers,
 * animations and layout their turn in between. The run loop, animators and application are shared
 * state, reset both when a driver is made and when it goes.
 */
#include "platform/ui/HeadlessDriver.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayerAnimator.h"
#include "platform/ui/ViewAnimator.h"

namespace plat::ui {

namespace {

// Searches depth first, testing a view before its subviews, so the first match in that order wins
// when several views share an identifier or label. The root must not be null; the result is null
// when nothing matches.
std::shared_ptr<View> findView(const std::shared_ptr<View>& root,
                               const std::function<bool(const View&)>& matches) {
  if (matches(*root)) return root;
  for (const auto& subview : root->subviews()) {
    if (auto found = findView(subview, matches)) return found;
  }
  return nullptr;
}

Point lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

// The touch synthesizer asks for the time through a callback: eventTime_ when it is set, otherwise
// the clock. The main loop moves to the new clock before the window and display link are made, so
// they start out on it.
HeadlessDriver::HeadlessDriver(HeadlessScreenOptions options)
    : clock_(std::make_shared<VirtualClock>()),
      touches_([this] { return eventTime_.value_or(clock_->now()); }) {
  RunLoop::resetMain(clock_);
  ViewAnimator::reset();
  LayerAnimator::shared().reset();
  Application::shared().reset();
  DeviceProfile profile = DeviceProfile::current();
  profile.idiom = options.idiom;
  profile.screenWidth = options.size.width;
  profile.screenHeight = options.size.height;
  profile.screenScale = options.scale;
  screen_ = std::make_shared<Screen>(profile);
  window_ = View::make<Window>(screen_);
  window_->makeKeyAndVisible();
  desktop_ = std::make_unique<DesktopInput>(touches_, [this] { return window_.get(); });
  frames_ = DisplayLink::create([this](DisplayLink&) {
    // An unchanged count means nothing was altered since the last layout, so the frame costs
    // nothing.
    if (laidOutChange_ == View::changeCount()) return;
    window_->layoutIfNeeded();
    // Read again after the layout, so changes made by the layout itself do not cause another pass
    // on the next frame.
    laidOutChange_ = View::changeCount();
  });
  frames_->addToMainRunLoop();
}

HeadlessDriver::~HeadlessDriver() {
  // The frame callback uses this driver's window, so it is stopped before anything else is torn
  // down.
  frames_->invalidate();
  ViewAnimator::reset();
  LayerAnimator::shared().reset();
  Application::shared().reset();
  // Leaves the main loop on a fresh clock instead of the one this driver used.
  RunLoop::resetMain(std::make_shared<VirtualClock>());
}

bool HeadlessDriver::typeText(const std::string& text) {
  return Keyboard::shared().sendText(text);
}

bool HeadlessDriver::pressKey(Key key, uint32_t modifiers) {
  return desktop_->keyDown({key, modifiers});
}

void HeadlessDriver::wheel(Point point, WheelDelta delta, uint32_t modifiers) {
  desktop_->wheel(point, delta, modifiers);
  advance(kFrame);
}

void HeadlessDriver::rightClick(Point point) {
  desktop_->mouseDown(point, MouseButton::Right, KeyModifierNone);
  advance(kFrame);
  desktop_->mouseUp(point, MouseButton::Right);
  advance(kFrame);
}

void HeadlessDriver::mouseDrag(MouseButton button, const std::vector<Point>& path, int steps,
                               double holdStill) {
  sendMouseDrag(button, KeyModifierNone, path, steps, holdStill);
}

void HeadlessDriver::sendMouseDrag(MouseButton button, uint32_t modifiers, const std::vector<Point>& path,
                                   int steps, double holdStill) {
  if (path.empty()) return;
  // With zero steps the loop below would send no moves at all, so each leg gets at least one.
  steps = std::max(1, steps);
  desktop_->mouseDown(path.front(), button, modifiers);
  if (holdStill > 0) advance(holdStill);
  // Each leg runs from the previous point to this one, so a path of three points with 5 steps
  // sends 10 moves, and the last lands on the final point. A path of one point is a press and
  // release in place.
  for (size_t leg = 1; leg < path.size(); ++leg) {
    for (int step = 1; step <= steps; ++step) {
      advance(kFrame);
      desktop_->mouseMove(lerp(path[leg - 1], path[leg], static_cast<double>(step) / steps));
    }
  }
  advance(kFrame);
  desktop_->mouseUp(path.back(), button);
  advance(kFrame);
}

void HeadlessDriver::middleDrag(const std::vector<Point>& path, int steps) {
  sendMouseDrag(MouseButton::Middle, KeyModifierNone, path, steps, 0);
}

void HeadlessDriver::controlDrag(const std::vector<Point>& path, int steps) {
  sendMouseDrag(MouseButton::Left, KeyModifierControl, path, steps, 0);
}

void HeadlessDriver::resizeScreen(Size size) {
  // When the screen does not take the size, the window is not told and no time passes.
  if (!screen_->setSize(size)) return;
  window_->screenDidChangeSize();
  advance(kFrame);
}

bool HeadlessDriver::pressAlertAction(const std::string& title) {
  auto alert = std::dynamic_pointer_cast<AlertController>(ViewController::topMostController());
  auto action = alert ? alert->actionWithTitle(title) : nullptr;
  auto button = action ? alert->buttonForAction(*action) : nullptr;
  // The button must also be in a window, or its centre would be no place to tap.
  if (!button || !button->window()) return false;
  // The tap goes to the button's centre, so pending layout has to be applied before that is worked
  // out.
  window_->layoutIfNeeded();
  tapView(*button);
  advance(0.5);
  return true;
}

bool HeadlessDriver::dropFiles(const std::vector<std::filesystem::path>& files, Point point) {
  return DropInteraction::deliverDroppedFiles(*window_, files, point);
}

void HeadlessDriver::advance(double seconds) {
  RunLoop::main().advance(seconds);
}

int HeadlessDriver::touchDown(Point point, int tapCount) {
  return touches_.touchDown(point, tapCount);
}
void HeadlessDriver::touchMove(int id, Point point) {
  touches_.touchesMove({{id, point}});
}
void HeadlessDriver::touchMoveHappenedAt(int id, Point point, double happenedAt) {
  if (happenedAt > now())
    logError("HeadlessDriver: a move said to happen at {} s, after the clock's {} s", happenedAt, now());
  // An event cannot come from the future, so a later time is cut back to the clock's after being
  // logged.
  eventTime_ = std::min(happenedAt, now());
  touches_.touchesMove({{id, point}});
  // Cleared at once, so the events that follow carry the clock's time again.
  eventTime_.reset();
}
void HeadlessDriver::touchUp(int id) {
  touches_.touchesUp({id});
}
void HeadlessDriver::touchCancel(int id) {
  touches_.touchesCancel({id});
}
std::vector<int> HeadlessDriver::touchesDown(const std::vector<Point>& points) {
  return touches_.touchesDown(points);
}
void HeadlessDriver::touchesMove(const std::map<int, Point>& moves) {
  touches_.touchesMove(moves);
}
void HeadlessDriver::touchesUp(const std::vector<int>& ids) {
  touches_.touchesUp(ids);
}

// Each tap holds for 3 frames (0.05 s) and then waits 6 (0.1 s), so the second touch of a double
// tap comes 0.15 s after the first. Extra fingers stand 20 points apart to the right: three at x =
// 100 touch at 100, 120 and 140.
void HeadlessDriver::tap(Point point, int taps, int fingers) {
  for (int tapIndex = 1; tapIndex <= taps; ++tapIndex) {
    std::vector<Point> points;
    for (int finger = 0; finger < fingers; ++finger) points.push_back({point.x + finger * 20.0, point.y});
    std::vector<int> ids;
    if (fingers == 1) {
      // A single finger reports its place in the run as the tap count: 1, then 2.
      ids.push_back(touchDown(point, tapIndex));
    } else {
      ids = touchesDown(points);
    }
    advance(kFrame * 3);
    touchesUp(ids);
    advance(kFrame * 6);
  }
}

void HeadlessDriver::longPress(Point point, double seconds) {
  const int id = touchDown(point);
  // Time passes with the finger still down, so timers due within the hold run before it lifts.
  advance(seconds);
  touchUp(id);
  advance(kFrame);
}

void HeadlessDriver::drag(const std::vector<Point>& path, int steps) {
  if (path.empty()) return;
  steps = std::max(1, steps);
  const int id = touchDown(path.front());
  for (size_t leg = 1; leg < path.size(); ++leg) {
    for (int step = 1; step <= steps; ++step) {
      advance(kFrame);
      // From x = 0 to 100 in 5 steps, the finger moves to 20, 40, 60, 80 and 100, a frame before
      // each.
      touchMove(id, lerp(path[leg - 1], path[leg], static_cast<double>(step) / steps));
    }
  }
  advance(kFrame);
  touchUp(id);
  advance(kFrame);
}

void HeadlessDriver::pinch(Point center, double startDistance, double endDistance, double angle, int steps) {
  steps = std::max(1, steps);
  auto fingers = [&](double t) {
    // Each finger sits half the distance from the centre. Going from 100 to 200 apart, halfway
    // through they are 150 apart, so 75 to either side.
    const double half = (startDistance + (endDistance - startDistance) * t) / 2;
    // The line through the fingers starts horizontal whatever the angle; with an angle of pi / 2
    // it ends vertical.
    const double turn = angle * t;
    const Point offset{half * std::cos(turn), half * std::sin(turn)};
    return std::pair{Point{center.x - offset.x, center.y - offset.y},
                     Point{center.x + offset.x, center.y + offset.y}};
  };
  const auto [first, second] = fingers(0);
  const std::vector<int> ids = touchesDown({first, second});
  for (int step = 1; step <= steps; ++step) {
    advance(kFrame);
    const auto [a, b] = fingers(static_cast<double>(step) / steps);
    // Both fingers move in one event, so no event shows one finger moved and the other still at
    // its old place.
    touchesMove({{ids[0], a}, {ids[1], b}});
  }
  advance(kFrame);
  touchesUp(ids);
  advance(kFrame);
}

Point HeadlessDriver::centerOfView(const View& view) const {
  const Rect bounds = view.bounds();
  // With no target view the point comes out in window coordinates, which the gesture calls take.
  return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
}

void HeadlessDriver::tapView(const View& view, int taps) {
  tap(centerOfView(view), taps);
}

void HeadlessDriver::longPressView(const View& view, double seconds) {
  longPress(centerOfView(view), seconds);
}

graphics::Image HeadlessDriver::screenshot() {
  return window_->snapshot(screen_->scale());
}

graphics::Image HeadlessDriver::compositedScreenshot() {
  // Made on first use and then kept; after a failure the next call tries again.
  if (!compositor_) compositor_ = Compositor::create();
  if (!compositor_) return {};
  return compositor_->renderImage(*window_, screen_->scale());
}

bool HeadlessDriver::screenshotToPng(const std::filesystem::path& path) {
  const graphics::Image image = screenshot();
  // An empty image is reported and no file is written.
  if (image.isEmpty()) {
    logError("HeadlessDriver : nothing to capture for {}", path.string());
    return false;
  }
  return graphics::writePng(image, path);
}

std::shared_ptr<View> HeadlessDriver::findViewByIdentifier(const std::string& identifier) {
  // The search starts at the window, which can itself be the match.
  return findView(window_, [&](const View& view) { return view.accessibilityIdentifier() == identifier; });
}

std::shared_ptr<View> HeadlessDriver::findViewByLabel(const std::string& label) {
  return findView(window_, [&](const View& view) { return view.accessibilityLabel() == label; });
}

}  // namespace plat::ui
