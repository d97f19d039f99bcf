/*
 * Translates mouse, wheel, touch-screen and key input into synthesized touches, scroll offsets and
 * key commands for the current window. A mouse press stores its button, start point and touch ids;
 * moves and the release work from that state until the release or cancelAll() clears it. Wheel
 * turns keep no state: each one scrolls a view directly or plays a whole pinch at once. Screen
 * fingers are kept apart from the mouse in a map from finger id to touch id.
 */
#include "platform/ui/DesktopInput.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/KeyCommands.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

// The offset a wheel turn moves `scroll` to, held inside its resting range.
Point scrolledOffset(const ScrollView& scroll, WheelDelta delta) {
  const Point from = scroll.contentOffset();
  const Point low = scroll.minimumContentOffset();
  const Point high = scroll.maximumContentOffset();
  // Turning away from the user lowers the offset: from y 100 one step gives 60, and from y 30 it
  // gives -10, held at 0 if that is the low end. The inner max keeps the range valid for
  // std::clamp when high lies below low; the offset then rests at low.
  return {std::clamp(from.x + delta.x * DesktopInput::kWheelScrollStep, low.x, std::max(low.x, high.x)),
          std::clamp(from.y - delta.y * DesktopInput::kWheelScrollStep, low.y, std::max(low.y, high.y))};
}

// A scroll view pinches only where it zooms; any other view where it has a
// pinch recogniser on.
bool pinches(const View& view) {
  // For a scroll view the zoom range alone decides, whatever recognisers it carries.
  if (const auto* scroll = dynamic_cast<const ScrollView*>(&view))
    return scroll->maximumZoomScale() > scroll->minimumZoomScale();
  return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(), [](const auto& r) {
    return r->isEnabled() && dynamic_cast<const PinchGestureRecognizer*>(r.get()) != nullptr;
  });
}

}  // namespace

// The window is asked for again at each use, so it may change or be null between events. The
// synthesizer is held by reference and must outlive this object.
DesktopInput::DesktopInput(TouchSynthesizer& touches, std::function<Window*()> window)
    : touches_(touches), window_(std::move(window)) {}

// Where the mouse's fingers are with the pointer at `point`, in the order
// they went down.
std::vector<Point> DesktopInput::mouseFingers(Point point) const {
  if (button_ == MouseButton::Middle)
    return {{point.x - kPanSpread, point.y}, {point.x + kPanSpread, point.y}};
  // With a drag begun at (300, 200), the fingers start at x 400 and 200. Moving the pointer 20 to
  // the right puts them at 420 and 180, so the gap grows from 200 to 240; moving it down instead
  // turns them about the start.
  if (!twoFingerDrag_) return {point};
  // Mirrored about where the drag began, the pointer's finger one spread
  // to its right.
  return {{point.x + kPinchSpread, point.y},
          {2 * dragStart_.x - point.x - kPinchSpread, 2 * dragStart_.y - point.y}};
}

void DesktopInput::mouseDown(Point point, MouseButton button, uint32_t modifiers, int clicks) {
  if (button_) return;
  button_ = button;
  dragStart_ = point;
  // This and dragStart_ must be set before mouseFingers() is called below, which reads both.
  twoFingerDrag_ = button == MouseButton::Left && (modifiers & KeyModifierControl);
  if (button == MouseButton::Right) {
    mouseTouches_ = {touches_.heldTouchDown(point)};
  } else if (button == MouseButton::Middle || twoFingerDrag_) {
    mouseTouches_ = touches_.touchesDown(mouseFingers(point));
  } else {
    mouseTouches_ = {touches_.pointerTouchDown(point, std::max(clicks, 1))};
  }
}

void DesktopInput::mouseMove(Point point) {
  if (!button_ || mouseTouches_.empty()) return;
  const std::vector<Point> fingers = mouseFingers(point);
  // Checking the first finger is enough, since the others are placed from the same pointer
  // position. It drops moves that go nowhere, such as the one mouseUp() makes at an unchanged
  // point.
  if (fingers[0] == touches_.location(mouseTouches_[0])) return;
  // The fingers move in one call, so that a pinch or pan is not split into separate steps for each
  // finger.
  std::map<int, Point> moves;
  for (size_t i = 0; i < mouseTouches_.size() && i < fingers.size(); ++i)
    moves[mouseTouches_[i]] = fingers[i];
  touches_.touchesMove(moves);
}

void DesktopInput::mouseUp(Point point, MouseButton button) {
  if (button_ != button) return;
  // Brings the fingers to the release point first, so the touches lift where the button did.
  mouseMove(point);
  touches_.touchesUp(mouseTouches_);
  mouseTouches_.clear();
  button_.reset();
}

void DesktopInput::wheel(Point point, WheelDelta delta, uint32_t modifiers) {
  // A NaN or infinite step would otherwise reach the offset and pinch arithmetic.
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || (delta.x == 0 && delta.y == 0)) return;
  if (modifiers & KeyModifierControl) {
    if (pinchesUnder(point)) pinchAt(point, delta.y);
    return;
  }
  // Shift turns the wheel sideways, down going right.
  if (modifiers & KeyModifierShift) delta = {delta.x - delta.y, 0};
  if (scrollUnder(point, delta)) return;
  // A strip that scrolls only sideways takes a plain wheel sideways too.
  if (delta.x == 0 && scrollUnder(point, {-delta.y, 0}, true)) return;
  if (pinchesUnder(point)) pinchAt(point, delta.y);
}

bool DesktopInput::scrollUnder(Point point, WheelDelta delta, bool onlySideways) {
  Window* window = window_();
  if (!window) return false;
  // Goes from the hit view up through its ancestors, so the innermost scroll view gets the first
  // chance.
  for (auto view = window->hitTestWithEvent(point, nullptr); view; view = view->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(view.get());
    if (!scroll || !scroll->isScrollEnabled()) continue;
    if (onlySideways && scroll->maximumContentOffset().y > scroll->minimumContentOffset().y) continue;
    const Point to = scrolledOffset(*scroll, delta);
    // A view already at its end would not move, so the wheel passes on to an outer scroll view.
    if (to == scroll->contentOffset()) continue;
    scroll->setContentOffset(to);
    return true;
  }
  return false;
}

bool DesktopInput::pinchesUnder(Point point) const {
  Window* window = window_();
  if (!window) return false;
  for (auto view = window->hitTestWithEvent(point, nullptr); view; view = view->superview()) {
    if (pinches(*view)) return true;
  }
  return false;
}

void DesktopInput::pinchAt(Point point, double steps) {
  if (steps == 0) return;
  // One step takes each finger from 100 to 110 points from the centre, a zoom of 1.1; a step of -1
  // brings it to about 90.9, undoing it.
  const double spread = kPinchSpread * std::pow(kWheelStepScale, steps);
  const std::vector<int> ids =
      touches_.touchesDown({{point.x - kPinchSpread, point.y}, {point.x + kPinchSpread, point.y}});
  touches_.touchesMove({{ids[0], {point.x - spread, point.y}}, {ids[1], {point.x + spread, point.y}}});
  touches_.touchesUp(ids);
}

void DesktopInput::fingerDown(int64_t finger, Point point) {
  // A repeated down would overwrite the touch id, and the first touch could then no longer be
  // lifted.
  if (fingerTouches_.count(finger)) return;
  fingerTouches_[finger] = touches_.touchDown(point);
}

void DesktopInput::fingerMove(int64_t finger, Point point) {
  if (auto it = fingerTouches_.find(finger); it != fingerTouches_.end())
    touches_.touchesMove({{it->second, point}});
}

void DesktopInput::fingerUp(int64_t finger, Point point) {
  auto it = fingerTouches_.find(finger);
  if (it == fingerTouches_.end()) return;
  // A lift at a new place needs a move first, because touchesUp() takes only ids and no position.
  if (touches_.location(it->second) != point) touches_.touchesMove({{it->second, point}});
  touches_.touchesUp({it->second});
  fingerTouches_.erase(it);
}

bool DesktopInput::keyDown(const KeyPress& key) {
  // The first responder comes before key commands, so typing into a field does not trigger them.
  if (Keyboard::shared().sendKey(key)) return true;
  Window* window = window_();
  return window && KeyCommands::perform(key, *window, touches_);
}

bool DesktopInput::textInput(const std::string& text) {
  return Keyboard::shared().sendText(text);
}

void DesktopInput::cancelAll() {
  // Takes in every touch the synthesizer has down. With the state below cleared, a late button or
  // finger release finds nothing to match and is ignored.
  touches_.touchesCancel(touches_.downIds());
  mouseTouches_.clear();
  fingerTouches_.clear();
  button_.reset();
}

}  // namespace plat::ui
