/*
 * Filters an event's touches by hit view, comparing raw pointers; a view that none hit gets an
 * empty list.
 */
#include "platform/ui/Event.h"

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace plat::ui {

std::vector<std::shared_ptr<Touch>> Event::touchesForView(const View* view) const {
  std::vector<std::shared_ptr<Touch>> result;
  for (const auto& touch : touches_) {
    if (touch->view().get() == view) result.push_back(touch);
  }
  return result;
}

}  // namespace plat::ui
