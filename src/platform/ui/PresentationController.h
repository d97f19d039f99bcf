#pragma once

// Places a presented controller's view: the container view that holds it
// over the window, the presented view's frame in the container, and hooks
// around the presentation and dismissal. Custom presentations subclass it;
// the built-in styles use it as it is (full screen, over the current
// context, and the centred form sheet on tablets).

#include <memory>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

class PresentationControllerDelegate;
class TransitionContext;
class View;
class Window;

class PresentationController : public SharedOnly<PresentationController> {
 public:
  static constexpr Size kFormSheetSize{540, 620};

  virtual ~PresentationController() = default;
  PresentationController(const PresentationController&) = delete;
  PresentationController& operator=(const PresentationController&) = delete;

  std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  // Set while presented.
  std::shared_ptr<View> containerView() const { return container_; }
  std::shared_ptr<View> presentedView() const;
  // The style this controller stands for (Custom for subclasses).
  ModalPresentationStyle presentationStyle() const { return style_; }

  std::shared_ptr<PresentationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<PresentationControllerDelegate>& delegate) { delegate_ = delegate; }

  // The whole container unless a subclass or style says otherwise.
  virtual Rect frameOfPresentedViewInContainerView() const;
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool /*completed*/) {}
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
  // Around each layout pass of the container view.
  virtual void containerViewWillLayoutSubviews() {}
  virtual void containerViewDidLayoutSubviews() {}
  // The presentation or dismissal under way (null between them), to animate
  // alongside it.
  std::shared_ptr<TransitionContext> transitionCoordinator() const { return transition_.lock(); }
  // Whether the presenter's view is hidden while this is shown.
  virtual bool shouldRemovePresentersView() const;
  // Whether a tap in the container outside the presented view dismisses.
  virtual bool dismissesOnTapOutside() const;
  // The container's frame in the window.
  virtual Rect containerFrameInWindow(const Window& window) const;

  // For the presenter.
  void setPresentationStyle(ModalPresentationStyle style) { style_ = style; }
  void setPresentedViewController(const std::shared_ptr<ViewController>& presented) {
    presented_ = presented;
  }
  void setPresentingViewController(const std::shared_ptr<ViewController>& presenting) {
    presenting_ = presenting;
  }
  void setContainerView(std::shared_ptr<View> container) { container_ = std::move(container); }
  void setTransitionCoordinator(const std::shared_ptr<TransitionContext>& transition) {
    transition_ = transition;
  }

 protected:
  PresentationController(const std::shared_ptr<ViewController>& presented,
                         const std::shared_ptr<ViewController>& presenting);

 private:
  std::weak_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<View> container_;
  std::weak_ptr<TransitionContext> transition_;
  std::weak_ptr<PresentationControllerDelegate> delegate_;
  ModalPresentationStyle style_ = ModalPresentationStyle::Custom;
};

}  // namespace plat::ui
