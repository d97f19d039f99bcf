/*
 * Arranges a primary and a secondary controller side by side, or shows the primary alone when the
 * width is compact. layoutPanes drives this: it works out the size class, calls collapse or expand
 * when the mode must change, then sets the frames. It runs from the container view's layout
 * callback and after the controllers are set. adopt and release keep the parent links in step with
 * primary_ and secondary_, while the steps that show or hide the secondary pane wrap the view
 * change in appearance transitions if the split view is on screen.
 */
#include "platform/ui/SplitViewController.h"

#include <algorithm>

#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewControllerDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

constexpr double kSeparatorWidth = 1;

}  // namespace

std::vector<std::shared_ptr<ViewController>> SplitViewController::viewControllers() const {
  std::vector<std::shared_ptr<ViewController>> controllers;
  if (primary_) controllers.push_back(primary_);
  if (secondary_) controllers.push_back(secondary_);
  return controllers;
}

void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  // Nulls go before positions are read, so {null, a} makes a the primary. Entries after the second
  // are ignored.
  std::erase(controllers, nullptr);
  auto primary = controllers.empty() ? nullptr : controllers[0];
  auto secondary = controllers.size() > 1 ? controllers[1] : nullptr;
  // Before the view is loaded the controllers are only stored; loadView adopts them and adds their
  // views.
  if (!isViewLoaded()) {
    primary_ = std::move(primary);
    secondary_ = std::move(secondary);
    return;
  }
  if (primary != primary_) {
    if (primary_) release(primary_);
    primary_ = std::move(primary);
    if (primary_) {
      adopt(primary_);
      view()->insertSubviewAtIndex(primary_->view(), 0);
    }
  }
  replaceSecondary(secondary);
  layoutPanes();
}

void SplitViewController::loadView() {
  // The callback is stored in this controller's own view, so a strong reference there would keep
  // the controller alive through a cycle.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto container = View::make<LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<SplitViewController>(weakSelf.lock())) self->layoutPanes();
  });
  container->setBackgroundColor(graphics::Color{0.2, 0.2, 0.2, 1});
  setView(container);
  for (const auto& pane : {primary_, secondary_}) {
    if (!pane) continue;
    adopt(pane);
    container->addSubview(pane->view());
  }
  layoutPanes();
}

UserInterfaceSizeClass SplitViewController::horizontalSizeClass() {
  const Window* window = view()->window();
  // The window's width decides when there is one: a split view 400 wide in a window 1000 wide is
  // still Regular.
  return sizeClassForWidth(window ? window->bounds().width() : view()->bounds().width());
}

std::vector<std::shared_ptr<ViewController>> SplitViewController::appearanceChildren() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  if (primary_) shown.push_back(primary_);
  // A secondary kept through a collapse has no view on show, so it must not receive appearance
  // calls.
  if (secondary_ && !collapsed_) shown.push_back(secondary_);
  return shown;
}

bool SplitViewController::isOnScreen() const {
  return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

void SplitViewController::adopt(const std::shared_ptr<ViewController>& controller) {
  // Lets expand call this for a secondary that stayed a child during the collapse, without adding
  // or notifying it twice.
  if (controller->parentViewController().get() == this) return;
  addChildViewController(controller);
  controller->didMoveToParentViewController(this);
}

void SplitViewController::release(const std::shared_ptr<ViewController>& controller) {
  controller->willMoveToParentViewController(nullptr);
  // Checking first avoids loading a view merely to remove it.
  if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
  controller->removeFromParentViewController();
}

void SplitViewController::layoutPanes() {
  // Changing panes and frames below may set off the container's callback; the flag makes such a
  // nested call return at once.
  if (layingOut_) return;
  layingOut_ = true;
  const Rect bounds = view()->bounds();
  // A view not yet given its size has no size class to follow.
  if (view()->window() || bounds.width() > 0) {
    const bool compact = horizontalSizeClass() == UserInterfaceSizeClass::Compact;
    if (compact && !collapsed_) collapse();
    if (!compact && collapsed_) expand();
  }
  if (collapsed_ || !secondary_) {
    if (primary_) primary_->view()->setFrame(bounds);
  } else {
    const double column = std::min(kPrimaryColumnWidth, bounds.width());
    if (primary_) primary_->view()->setFrame({bounds.x(), bounds.y(), column, bounds.height()});
    // The container's dark background shows through the gap as the separator. At a width of 1000
    // the primary gets 320, and the detail starts at 321 with 679.
    const double detailX = column + kSeparatorWidth;
    secondary_->view()->setFrame(
        {bounds.x() + detailX, bounds.y(), std::max(0.0, bounds.width() - detailX), bounds.height()});
  }
  // Cleared before the hook runs, so an override of viewDidLayoutSubviews can cause another pass.
  layingOut_ = false;
  viewDidLayoutSubviews();
}

void SplitViewController::collapse() {
  // Recorded even when a pane is missing, so the mode follows the width and a detail shown later
  // is treated as compact.
  collapsed_ = true;
  if (!secondary_ || !primary_) return;
  // The local copy keeps the controller alive after secondary_ is cleared, until it has been
  // pushed.
  auto secondary = secondary_;
  const bool onScreen = isOnScreen();
  if (onScreen) secondary->beginAppearanceTransition(false, false);
  if (secondary->isViewLoaded()) secondary->view()->removeFromSuperview();
  if (onScreen) secondary->endAppearanceTransition();
  auto d = delegate();
  if (d && d->splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(*this, *secondary,
                                                                                          *primary_)) {
    release(secondary);
    secondary_ = nullptr;
    return;
  }
  if (auto navigation = std::dynamic_pointer_cast<NavigationController>(primary_)) {
    // Released first so the navigation controller can take it as its own child. With any other
    // kind of primary, the secondary stays in secondary_ until expand restores its view.
    release(secondary);
    secondary_ = nullptr;
    navigation->pushViewControllerAnimated(secondary, false);
  }
}

void SplitViewController::expand() {
  collapsed_ = false;
  auto navigation = std::dynamic_pointer_cast<NavigationController>(primary_);
  // Only the top of the stack moves back: list, detail, item leaves list and detail at the left
  // and puts item at the right. A lone root stays where it is.
  if (!secondary_ && navigation && navigation->viewControllers().size() > 1) {
    // What was folded onto the primary stack goes back beside it.
    auto top = navigation->topViewController();
    navigation->popViewControllerAnimated(false);
    secondary_ = top;
  }
  if (!secondary_) return;
  const bool onScreen = isOnScreen();
  adopt(secondary_);
  if (onScreen) secondary_->beginAppearanceTransition(true, false);
  view()->addSubview(secondary_->view());
  if (onScreen) secondary_->endAppearanceTransition();
}

void SplitViewController::replaceSecondary(const std::shared_ptr<ViewController>& controller) {
  if (controller == secondary_) return;
  // Read once before anything changes, so each begin call below is matched by its end call.
  const bool shown = isViewLoaded() && !collapsed_ && isOnScreen();
  auto old = secondary_;
  if (old) {
    if (shown) old->beginAppearanceTransition(false, false);
    release(old);
  }
  secondary_ = controller;
  if (secondary_) {
    adopt(secondary_);
    if (shown) secondary_->beginAppearanceTransition(true, false);
    if (isViewLoaded() && !collapsed_) view()->addSubview(secondary_->view());
  }
  if (shown) {
    if (old) old->endAppearanceTransition();
    if (secondary_) secondary_->endAppearanceTransition();
  }
}

void SplitViewController::showDetailViewControllerSender(const std::shared_ptr<ViewController>& controller,
                                                         ViewController* sender) {
  if (!controller) return;
  if (auto d = delegate(); d && d->splitViewControllerShowDetailViewControllerSender(*this, *controller, sender))
    return;
  // Loads the view if needed, giving loadView's layout pass the chance to settle collapsed_ before
  // it is read.
  view();
  if (collapsed_) {
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(primary_)) {
      navigation->pushViewControllerAnimated(controller, true);
    } else {
      replaceSecondary(controller);
    }
    return;
  }
  replaceSecondary(controller);
  layoutPanes();
}

}  // namespace plat::ui
