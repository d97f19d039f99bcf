#pragma once

// The mechanics of modal presentation behind ViewController's present and
// dismiss: choosing the presentation controller (adapting sheets and
// popovers to full screen on phones), the container view over the window,
// the lifecycle calls and the animation through a transition context.

#include <functional>
#include <memory>

namespace plat::ui {

class PresentationController;
class ViewController;
class Window;

class ModalPresenter {
 public:
  using Completion = std::function<void()>;

  static bool present(ViewController& presenting, const std::shared_ptr<ViewController>& presented,
                      bool animated, Completion completion);
  static void dismiss(ViewController& controller, bool animated, Completion completion);
  // Places the presented view and its container for the window's new size.
  static void followWindowSize(ViewController& presented, const Window& window);
  // A tap in the container outside the presented view.
  static void containerTapped(PresentationController& presentation);
};

}  // namespace plat::ui
