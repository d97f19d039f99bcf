#pragma once

// Sees every touch event of the application before it is dispatched.

namespace plat::ui {
class Event;
}  // namespace plat::ui

class KPTouchEventObserver {
 public:
  virtual ~KPTouchEventObserver() = default;
  virtual void eventOccured(const plat::ui::Event& event) = 0;
};
