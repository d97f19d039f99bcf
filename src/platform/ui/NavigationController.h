#pragma once

// A stack of controllers, the top one's view shown under a navigation bar.
// Pushing slides the new view in from the right, popping slides it back
// out; the hidden view's controller disappears and the shown one appears
// (when the navigation controller itself is on screen). Swiping from the
// left edge pops interactively: the top view follows the finger and the pop
// completes when it is let go past half the width or flicked.

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat::ui {

class NavigationBar;
class NavigationControllerDelegate;
class PanGestureRecognizer;

class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.35;
  static constexpr double kEdgeWidth = 30;
  static constexpr double kFlickVelocity = 500;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
  }
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewControllerAnimated(const std::shared_ptr<ViewController>& controller, bool animated);
  // Null when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewControllerAnimated(const ViewController& controller,
                                                                           bool animated);

  const std::shared_ptr<NavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHiddenAnimated(bool hidden, bool animated);
  const std::shared_ptr<PanGestureRecognizer>& interactivePopGestureRecognizer() const { return swipe_; }

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

  // The area below the bar where the top view goes.
  Rect contentFrame();

 protected:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);

  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  class SwipeDelegate;
  bool isOnScreen() const;
  void layoutContent();
  void refreshBarItems();
  // Shows `to` in place of `from`; `forward` slides from the right.
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool forward, bool animated, std::vector<std::shared_ptr<ViewController>> removed);
  void finishTransition(const std::shared_ptr<ViewController>& from,
                        const std::shared_ptr<ViewController>& to, bool animated,
                        const std::vector<std::shared_ptr<ViewController>>& removed);
  void adopt(const std::shared_ptr<ViewController>& controller);
  void release(const std::shared_ptr<ViewController>& controller);
  void handleSwipe(PanGestureRecognizer& swipe);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::shared_ptr<PanGestureRecognizer> swipe_;
  std::shared_ptr<SwipeDelegate> swipeDelegate_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  bool transitioning_ = false;
};

}  // namespace plat::ui
