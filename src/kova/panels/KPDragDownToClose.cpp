/*
 * Turns the states of a pan into the owner's four steps, with shouldFinish_ carrying the verdict
 * of the last change to the moment the finger lifts.
 */
#include "kova/panels/KPDragDownToClose.h"

#include <algorithm>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui = plat::ui;

void KPDragDownToClose::follow(ui::GestureRecognizer& recognizer, ui::View& view, const Steps& steps) {
  switch (recognizer.state()) {
    case ui::GestureState::Began:
      // Clears the last drag's verdict, so a pan that ends without a change springs back.
      shouldFinish_ = false;
      steps.began();
      break;
    case ui::GestureState::Changed: {
      const auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
      const double travel = pan.translationInView(&view).y;
      // In a view 400 high, 100 down gives 0.25, while a drag upwards gives 0.
      const float progress = std::clamp(static_cast<float>(travel / view.bounds().height()), 0.0F, 1.0F);
      shouldFinish_ = progress > threshold_;
      steps.changed(progress);
      break;
    }
    case ui::GestureState::Ended:
      if (shouldFinish_) {
        steps.close();
      } else {
        steps.springBack();
      }
      break;
    case ui::GestureState::Cancelled:
      steps.springBack();
      break;
    default:
      break;
  }
}
