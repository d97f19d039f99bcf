/*
 * Creates a controller's view on first use, tracks its appearance and links it to parent, children
 * and presented controllers. Appearance changes run as a begin and end pair that calls this
 * controller's hooks first and then passes to its children. Parents own their children while
 * children refer back weakly, so containment forms no ownership cycle. Presenting and dismissing
 * are handed to ModalPresenter.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalPresenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace plat::ui {

// The view can outlive the controller and would keep a pointer to it. The check leaves the view
// alone if another controller has taken it over.
ViewController::~ViewController() {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
}

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    // An override of loadView must call setView before it uses view(), or the two would call each
    // other without end. If it sets nothing, a plain view fills in, so viewDidLoad can rely on
    // having one.
    loadView();
    if (!view_) setView(View::make<View>());
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
  setView(View::make<View>());
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  if (navigationItem_) navigationItem_->setTitle(title_);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  const AppearanceState target = appearing ? AppearanceState::Appearing : AppearanceState::Disappearing;
  // Repeated calls and calls for a state already reached stop here, children included. A reversal
  // midway passes: Appearing can turn into Disappearing, and viewDidAppear is then skipped.
  if (appearance_ == target) return;
  if (appearing && appearance_ == AppearanceState::Appeared) return;
  if (!appearing && appearance_ == AppearanceState::Disappeared) return;
  appearance_ = target;
  appearanceAnimated_ = animated;
  if (appearing) {
    // Loads the view first, so viewDidLoad comes before viewWillAppear.
    view();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  for (const auto& child : appearanceChildren()) child->endAppearanceTransition();
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  if (child->parentViewController().get() == this) return;
  // A child moving from one parent to another gets didMoveToParentViewController(nullptr) before
  // it hears of the new parent.
  if (child->parentViewController()) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
  auto parent = parentViewController();
  if (!parent) return;
  // The parent's list may hold the last owning reference; without this one the erase could destroy
  // the controller while its method is still running.
  auto self = shared_from_this();
  std::erase(parent->children_, self);
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
  for (auto parent = parentViewController(); parent; parent = parent->parentViewController()) {
    if (auto* navigation = dynamic_cast<NavigationController*>(parent.get())) return navigation;
  }
  return nullptr;
}

bool ViewController::presentViewControllerAnimatedCompletion(
    const std::shared_ptr<ViewController>& controller, bool animated, Completion completion) {
  return ModalPresenter::present(*this, controller, animated, std::move(completion));
}

void ViewController::dismissViewControllerAnimatedCompletion(bool animated, Completion completion) {
  ModalPresenter::dismiss(*this, animated, std::move(completion));
}

void ViewController::setModalPresentationStyle(ModalPresentationStyle style) {
  presentationStyle_ = style;
  // Made once and kept when the style changes again, so returning to Popover finds the same
  // object.
  if (style == ModalPresentationStyle::Popover && !popover_) {
    popover_ = PresentationController::make<PopoverPresentationController>();
    // Empty while this controller is being constructed; the presenter sets it then.
    popover_->setPresentedViewController(weak_from_this().lock());
  }
}

void ViewController::viewWillTransitionToSize(Size size) {
  for (const auto& child : children_) child->viewWillTransitionToSize(size);
}

namespace {

// What the controller presents or, failing that, what one of the controllers
// it contains presents (the last child first): what a navigation
// controller's screen presents lies over the navigation controller.
std::shared_ptr<ViewController> presentedFromWithin(const ViewController& controller) {
  if (auto presented = controller.presentedViewController()) return presented;
  const auto& children = controller.childViewControllers();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    if (auto presented = presentedFromWithin(**child)) return presented;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<ViewController> ViewController::topMostController() {
  const auto window = Application::shared().keyWindow();
  auto top = window ? window->rootViewController() : nullptr;
  // If the root contains A, A presents B and B presents nothing, the first pass moves top to B and
  // the second ends the loop. Without a key window or root controller the result is null.
  while (top) {
    auto presented = presentedFromWithin(*top);
    if (!presented) break;
    top = std::move(presented);
  }
  return top;
}

Responder* ViewController::nextResponder() const {
  // Reads view_ rather than calling view(), so walking the responder chain does not load a view.
  if (!view_) return nullptr;
  return view_->superview().get();
}

}  // namespace plat::ui
