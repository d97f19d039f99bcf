/*
 * Turns changes of finger state into Touch updates and sends them as events. Each press, move or
 * lift builds a map from id to phase and point, and send() applies it to the shared table of
 * fingers that are down. New touches must be in that table before send() runs, since it walks the
 * table and not the changes. Ended and cancelled touches leave the table once the event has been
 * dispatched.
 */
#include "platform/ui/TouchSynthesizer.h"

#include "platform/ui/Application.h"

namespace plat::ui {

TouchSynthesizer::TouchSynthesizer(std::function<double()> now) : now_(std::move(now)) {}

// With fingers 1 and 2 down, a change for 1 alone yields one event in which 1 is Moved and 2 is
// Stationary.
void TouchSynthesizer::send(const std::map<int, std::pair<TouchPhase, Point>>& changes) {
  const double timestamp = now_();
  std::vector<std::shared_ptr<Touch>> all;
  for (auto& [id, touch] : down_) {
    auto change = changes.find(id);
    if (change == changes.end()) {
      // Updating with its own position also resets the previous one, so a resting finger shows no
      // movement.
      touch->update(TouchPhase::Stationary, touch->locationInWindow(), timestamp);
    } else if (change->second.first != TouchPhase::Began) {  // new touches are already in place
      touch->update(change->second.first, change->second.second, timestamp);
    }
    all.push_back(touch);
  }
  Application::shared().sendEvent(Event(timestamp, all));
  // Erased after sendEvent, because the event must still carry the touches that have just ended.
  std::erase_if(down_, [](const auto& entry) {
    const TouchPhase phase = entry.second->phase();
    return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  });
}

int TouchSynthesizer::add(std::shared_ptr<Touch> touch) {
  const int id = nextId_++;
  // Read before the move below, which leaves `touch` null.
  const Point point = touch->locationInWindow();
  down_[id] = std::move(touch);
  send({{id, {TouchPhase::Began, point}}});
  return id;
}

int TouchSynthesizer::touchDown(Point point, int tapCount) {
  return add(std::make_shared<Touch>(point, now_(), tapCount));
}

int TouchSynthesizer::heldTouchDown(Point point) {
  auto touch = std::make_shared<Touch>(point, now_());
  touch->setHeldPress();
  return add(std::move(touch));
}

int TouchSynthesizer::pointerTouchDown(Point point, int tapCount) {
  auto touch = std::make_shared<Touch>(point, now_(), tapCount);
  touch->setPointerPress();
  return add(std::move(touch));
}

std::vector<int> TouchSynthesizer::touchesDown(const std::vector<Point>& points) {
  std::vector<int> ids;
  std::map<int, std::pair<TouchPhase, Point>> changes;
  for (const Point& point : points) {
    const int id = nextId_++;
    // The fingers join the table first and share one send(), so they begin in the same event.
    down_[id] = std::make_shared<Touch>(point, now_());
    changes[id] = {TouchPhase::Began, point};
    ids.push_back(id);
  }
  if (!changes.empty()) send(changes);
  return ids;
}

void TouchSynthesizer::touchesMove(const std::map<int, Point>& moves) {
  std::map<int, std::pair<TouchPhase, Point>> changes;
  for (const auto& [id, point] : moves) {
    if (isDown(id)) changes[id] = {TouchPhase::Moved, point};
  }
  if (!changes.empty()) send(changes);
}

void TouchSynthesizer::lift(const std::vector<int>& ids, TouchPhase phase) {
  std::map<int, std::pair<TouchPhase, Point>> changes;
  for (int id : ids) {
    // A lift happens at the last known position; move the finger first to end it elsewhere.
    if (auto it = down_.find(id); it != down_.end()) changes[id] = {phase, it->second->locationInWindow()};
  }
  if (!changes.empty()) send(changes);
}

void TouchSynthesizer::touchesUp(const std::vector<int>& ids) {
  lift(ids, TouchPhase::Ended);
}

void TouchSynthesizer::touchesCancel(const std::vector<int>& ids) {
  lift(ids, TouchPhase::Cancelled);
}

std::vector<int> TouchSynthesizer::downIds() const {
  std::vector<int> ids;
  for (const auto& entry : down_) ids.push_back(entry.first);
  return ids;
}

Point TouchSynthesizer::location(int id) const {
  auto it = down_.find(id);
  // An unknown id gives a default Point, so use isDown() to tell it from a real position.
  return it == down_.end() ? Point{} : it->second->locationInWindow();
}

}  // namespace plat::ui
