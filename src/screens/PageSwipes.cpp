/*
 * Creates the two recognisers in one loop, index 0 for left and 1 for right, attaches both to the
 * view and hands them back in that order.
 */
#include "screens/PageSwipes.h"

#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui = plat::ui;

std::array<std::shared_ptr<ui::SwipeGestureRecognizer>, 2> addPageSwipes(
    ui::View& view, const std::function<void(bool left)>& turn) {
  std::array<std::shared_ptr<ui::SwipeGestureRecognizer>, 2> swipes;
  for (size_t i = 0; i < swipes.size(); ++i) {
    const bool left = i == 0;
    // The handler holds its own copy of `turn`, so the caller's function object may go away after
    // this call.
    swipes[i] =
        ui::GestureRecognizer::make<ui::SwipeGestureRecognizer>([turn, left](ui::GestureRecognizer& r) {
          if (r.state() == ui::GestureState::Ended) turn(left);
        });
    swipes[i]->setDirection(left ? ui::SwipeDirectionLeft : ui::SwipeDirectionRight);
    view.addGestureRecognizer(swipes[i]);
  }
  return swipes;
}
