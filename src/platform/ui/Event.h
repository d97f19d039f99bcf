#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace plat::ui {

class Touch;
class View;

// A set of touches delivered together: every touch that is down, each with
// the phase it has in this event.
class Event {
 public:
  explicit Event(double timestamp, std::vector<std::shared_ptr<Touch>> touches = {})
      : timestamp_(timestamp), touches_(std::move(touches)) {}

  double timestamp() const { return timestamp_; }
  const std::vector<std::shared_ptr<Touch>>& allTouches() const { return touches_; }
  // Touches whose hit view is `view`.
  std::vector<std::shared_ptr<Touch>> touchesForView(const View* view) const;

 private:
  double timestamp_;
  std::vector<std::shared_ptr<Touch>> touches_;
};

}  // namespace plat::ui
