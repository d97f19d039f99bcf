#pragma once

// Two panes side by side: a primary column of fixed width at the left and
// the secondary (detail) pane filling the rest. In a compact width only the
// primary pane shows; the secondary is folded onto it (pushed on it when it
// is a navigation controller) unless the delegate takes the fold, and comes
// back beside it when the width is regular again.

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat::ui {

class SplitViewControllerDelegate;

enum class UserInterfaceSizeClass { Compact, Regular };

class SplitViewController : public ViewController {
 public:
  static constexpr double kPrimaryColumnWidth = 320;
  // Narrower views are compact: a phone, a narrow window or a third of a
  // tablet's screen.
  static constexpr double kRegularMinimumWidth = 600;

  static UserInterfaceSizeClass sizeClassForWidth(double width) {
    return width >= kRegularMinimumWidth ? UserInterfaceSizeClass::Regular : UserInterfaceSizeClass::Compact;
  }

  // The primary and, when there is one, the secondary controller.
  std::vector<std::shared_ptr<ViewController>> viewControllers() const;
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);

  // Regular: the controller replaces the secondary pane. Compact: it is
  // pushed on the primary navigation controller, else it becomes the
  // secondary pane, kept for a regular width. The delegate may take it.
  void showDetailViewControllerSender(const std::shared_ptr<ViewController>& controller, ViewController* sender);

  UserInterfaceSizeClass horizontalSizeClass();
  // True while the width is compact and only the primary pane shows.
  bool isCollapsed() const { return collapsed_; }

  std::shared_ptr<SplitViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SplitViewControllerDelegate>& delegate) { delegate_ = delegate; }

 protected:
  SplitViewController() = default;

  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
  // After each layout of the panes.
  virtual void viewDidLayoutSubviews() {}

 private:
  void layoutPanes();
  void collapse();
  void expand();
  void replaceSecondary(const std::shared_ptr<ViewController>& controller);
  void adopt(const std::shared_ptr<ViewController>& controller);
  void release(const std::shared_ptr<ViewController>& controller);
  bool isOnScreen() const;

  std::shared_ptr<ViewController> primary_;
  std::shared_ptr<ViewController> secondary_;
  std::weak_ptr<SplitViewControllerDelegate> delegate_;
  bool collapsed_ = false;
  bool layingOut_ = false;
};

}  // namespace plat::ui
