#include "platform/ui/DesktopInput.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Keyboard.h"

namespace plat::ui {

DesktopInput::DesktopInput(TouchSynthesizer& touches, std::function<Size()> windowSize)
    : touches_(touches), windowSize_(std::move(windowSize)) {}

Point DesktopInput::mirrored(Point point) const {
  const Size size = windowSize_();
  return {size.width - point.x, size.height - point.y};
}

void DesktopInput::mouseDown(Point point, bool twoFingerModifier, int clicks) {
  if (!mouseTouches_.empty()) return;
  if (twoFingerModifier) {
    mouseTouches_ = touches_.touchesDown({point, mirrored(point)});
  } else {
    mouseTouches_ = {touches_.touchDown(point, std::max(clicks, 1))};
  }
}

void DesktopInput::mouseMove(Point point) {
  if (mouseTouches_.empty() || touches_.location(mouseTouches_[0]) == point) return;
  std::map<int, Point> moves{{mouseTouches_[0], point}};
  if (mouseTouches_.size() > 1) moves[mouseTouches_[1]] = mirrored(point);
  touches_.touchesMove(moves);
}

void DesktopInput::mouseUp(Point point) {
  if (mouseTouches_.empty()) return;
  mouseMove(point);
  touches_.touchesUp(mouseTouches_);
  mouseTouches_.clear();
}

void DesktopInput::wheel(Point point, double steps) {
  if (steps == 0 || !std::isfinite(steps)) return;
  const double spread = kWheelSpread * std::pow(kWheelStepScale, steps);
  const std::vector<int> ids =
      touches_.touchesDown({{point.x - kWheelSpread, point.y}, {point.x + kWheelSpread, point.y}});
  touches_.touchesMove({{ids[0], {point.x - spread, point.y}}, {ids[1], {point.x + spread, point.y}}});
  touches_.touchesUp(ids);
}

void DesktopInput::fingerDown(int64_t finger, Point point) {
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
  if (touches_.location(it->second) != point) touches_.touchesMove({{it->second, point}});
  touches_.touchesUp({it->second});
  fingerTouches_.erase(it);
}

void DesktopInput::keyDown(const KeyPress& key) {
  Keyboard::shared().sendKey(key);
}

void DesktopInput::textInput(const std::string& text) {
  Keyboard::shared().sendText(text);
}

void DesktopInput::cancelAll() {
  touches_.touchesCancel(touches_.downIds());
  mouseTouches_.clear();
  fingerTouches_.clear();
}

}  // namespace plat::ui
