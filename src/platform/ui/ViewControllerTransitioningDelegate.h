#pragma once

#include <memory>

namespace plat::ui {

class PresentationController;
class ViewController;
class ViewControllerAnimatedTransitioning;

// Supplies the objects of a custom presentation; a null answer takes the
// built-in behaviour for that part.
class ViewControllerTransitioningDelegate {
 public:
  virtual ~ViewControllerTransitioningDelegate() = default;
  virtual std::shared_ptr<ViewControllerAnimatedTransitioning>
  animationControllerForPresentedControllerPresentingControllerSourceController(
      ViewController& /*presented*/, ViewController& /*presenting*/, ViewController& /*source*/) {
    return nullptr;
  }
  virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      ViewController& /*dismissed*/) {
    return nullptr;
  }
  // Asked for the Custom style only.
  virtual std::shared_ptr<PresentationController>
  presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
      const std::shared_ptr<ViewController>& /*presented*/,
      const std::shared_ptr<ViewController>& /*presenting*/, ViewController& /*source*/) {
    return nullptr;
  }
};

}  // namespace plat::ui
