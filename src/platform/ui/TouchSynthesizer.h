#pragma once

// Makes touch events out of finger positions, for the front ends and the test
// driver: keeps the fingers that are down, gives each an id, and sends every
// change as one event (the other fingers stationary) through the application.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"

namespace plat::ui {

class TouchSynthesizer {
 public:
  // `now` gives the timestamp of each event.
  explicit TouchSynthesizer(std::function<double()> now);

  int touchDown(Point point, int tapCount = 1);
  // A finger that counts as held long already (see Touch::isHeldPress).
  int heldTouchDown(Point point);
  // A mouse's left button, never held long (see Touch::isPointerPress).
  int pointerTouchDown(Point point, int tapCount = 1);
  std::vector<int> touchesDown(const std::vector<Point>& points);
  // Unknown ids are ignored.
  void touchesMove(const std::map<int, Point>& moves);
  void touchesUp(const std::vector<int>& ids);
  void touchesCancel(const std::vector<int>& ids);

  bool isDown(int id) const { return down_.count(id) != 0; }
  std::vector<int> downIds() const;
  Point location(int id) const;

 private:
  void send(const std::map<int, std::pair<TouchPhase, Point>>& changes);
  int add(std::shared_ptr<Touch> touch);
  void lift(const std::vector<int>& ids, TouchPhase phase);

  std::function<double()> now_;
  std::map<int, std::shared_ptr<Touch>> down_;
  int nextId_ = 1;
};

}  // namespace plat::ui
