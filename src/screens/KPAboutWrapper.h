#pragma once

// The about and settings screen as phones show it. Its pages are not part of
// the program yet: it shows a close button and, once closed, tells its about
// delegate so.

#include <memory>

#include "platform/ui/ViewController.h"
#include "screens/KPAboutViewControllerDelegate.h"

class KPAboutWrapper : public plat::ui::ViewController {
 protected:
  KPAboutWrapper() = default;

 public:
  std::shared_ptr<KPAboutViewControllerDelegate> aboutDelegate() const { return aboutDelegate_.lock(); }
  void setAboutDelegate(const std::shared_ptr<KPAboutViewControllerDelegate>& delegate) {
    aboutDelegate_ = delegate;
  }
  void close();

 protected:
  void loadView() override;
  void viewDidDisappear(bool animated) override;

 private:
  std::weak_ptr<KPAboutViewControllerDelegate> aboutDelegate_;
};
