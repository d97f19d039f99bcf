#pragma once

// Manages a view and its place among other controllers: the lifecycle calls
// (load, will/did appear and disappear, in that order for each change),
// child containment, and modal presentation of another controller with its
// dismissal. Controllers are always held by std::shared_ptr (made with
// ViewController::make<T>(...), constructors protected). The slot in
// the responder chain is between the view and the view's superview.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/SharedOnly.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

namespace plat::ui {

class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class PresentationController;
class TransitionContext;
class View;
class ViewControllerTransitioningDelegate;

enum class ModalPresentationStyle {
  FullScreen,          // covers the screen; the presenter's view is hidden meanwhile
  OverFullScreen,      // covers the screen; the presenter's view stays beneath
  OverCurrentContext,  // covers the presenting controller's view only
  FormSheet,           // a centred sheet on tablets, full screen on phones
  Popover,             // next to a source rectangle on tablets, full screen on phones
  Custom,              // laid out by the transitioning delegate's presentation controller
};

enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public Responder, public SharedOnly<ViewController> {
 public:
  using Completion = std::function<void()>;

  ~ViewController() override;

  // Made on first use by loadView (a plain view unless overridden).
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  // What a navigation bar shows for this controller (made on first use).
  std::shared_ptr<NavigationItem> navigationItem();
  Size preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(Size size) { preferredContentSize_ = size; }

  // Appearance, for containers that show and hide children themselves: each
  // begin is followed by one end. Children that the container shows follow.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }

  // Child containment: adding calls willMoveToParent with the parent (the
  // container calls didMoveToParent once the child's view is in place);
  // removing expects willMoveToParent(null) first and calls didMoveToParent(null).
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  virtual void willMoveToParentViewController(ViewController*) {}
  virtual void didMoveToParentViewController(ViewController*) {}
  // The nearest navigation controller among the ancestors.
  NavigationController* navigationController() const;

  // Modal presentation. Refused (with a log line, and without calling the
  // completion) while this controller already presents one, when the
  // controller is already presented, or when this controller's view is not
  // in a window.
  bool presentViewControllerAnimatedCompletion(const std::shared_ptr<ViewController>& controller,
                                               bool animated, Completion completion = {});
  // Dismisses what this controller presents or, with nothing presented, this
  // controller itself; controllers presented above go at once. The
  // completion runs after the dismissal (at once when there is none).
  void dismissViewControllerAnimatedCompletion(bool animated, Completion completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  // True while being presented or dismissed.
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style);
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  std::shared_ptr<ViewControllerTransitioningDelegate> transitioningDelegate() const {
    return transitioningDelegate_.lock();
  }
  void setTransitioningDelegate(const std::shared_ptr<ViewControllerTransitioningDelegate>& delegate) {
    transitioningDelegate_ = delegate;
  }
  // Set: taps outside a sheet or popover do not dismiss it.
  bool isModalInPresentation() const { return modalInPresentation_; }
  void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
  // The popover's placement (made when the style becomes Popover).
  std::shared_ptr<PopoverPresentationController> popoverPresentationController() const { return popover_; }
  // While presented: the controller that placed it.
  std::shared_ptr<PresentationController> presentationController() const { return presentationController_; }

  // The screen took a new size (a desktop window resized, a device turned);
  // the views have it already, as the platform resizes at once. Called on
  // the window's root controller and up its presented chain; by default
  // passed on to the children.
  virtual void viewWillTransitionToSize(Size size);

  // The key window's root controller followed up its presented chain.
  static std::shared_ptr<ViewController> topMostController();

  Responder* nextResponder() const override;

 protected:
  ViewController() = default;

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  // The children whose appearance follows this controller's (all by default).
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const { return children_; }

 private:
  friend class ModalPresenter;

  std::shared_ptr<View> view_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  Size preferredContentSize_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::weak_ptr<ViewController> parent_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<PresentationController> presentationController_;
  std::shared_ptr<PopoverPresentationController> popover_;
  // The presentation or dismissal under way.
  std::shared_ptr<TransitionContext> transition_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate_;
  bool modalInPresentation_ = false;
};

}  // namespace plat::ui
