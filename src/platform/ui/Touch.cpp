/*
 * Tracks a touch's current and previous window positions, from which callers can work out how far
 * it moved.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace plat::ui {

Touch::Touch(Point locationInWindow, double timestamp, int tapCount)
    : location_(locationInWindow),
      previousLocation_(locationInWindow),
      timestamp_(timestamp),
      tapCount_(tapCount) {}

Point Touch::locationInView(const View* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFromView(previousLocation_, nullptr) : previousLocation_;
}

const std::any* Touch::attachment(const std::string& key) const {
  auto it = attachments_.find(key);
  // Points into the map, so setting the same key again changes the value seen through it.
  return it == attachments_.end() ? nullptr : &it->second;
}

void Touch::update(TouchPhase phase, Point locationInWindow, double timestamp) {
  phase_ = phase;
  // Saved before location_ is overwritten; an update at an unchanged position makes both equal.
  previousLocation_ = location_;
  location_ = locationInWindow;
  timestamp_ = timestamp;
}

}  // namespace plat::ui
