#pragma once

// The about screen as phones show it: a navigation stack with the about
// screen at its root, settings and tutorials pushed on top. Closing the
// wrapper tells its about delegate.

#include <memory>

#include "platform/ui/NavigationController.h"
#include "screens/KPAboutViewControllerDelegate.h"

class KPAboutViewController;

class KPAboutWrapper : public plat::ui::NavigationController {
 public:
  std::shared_ptr<KPAboutViewControllerDelegate> aboutDelegate() const { return aboutDelegate_.lock(); }
  // Handed on to the about screen once it exists.
  void setAboutDelegate(const std::shared_ptr<KPAboutViewControllerDelegate>& delegate);
  const std::shared_ptr<KPAboutViewController>& aboutViewController() const { return mAboutViewController; }

 protected:
  KPAboutWrapper() = default;

  void loadView() override;
  void viewDidDisappear(bool animated) override;

 private:
  std::shared_ptr<KPAboutViewController> mAboutViewController;
  std::weak_ptr<KPAboutViewControllerDelegate> aboutDelegate_;
};
