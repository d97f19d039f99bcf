/*
 * Declares the owner of the about, settings and tutorial screens together with the navigation
 * stacks that hold them. The wrapper is also the split view's delegate, which lets it follow
 * detail changes it did not start. Its links to the about delegate and to the current detail
 * screen are weak, so both accessors can return null.
 */
#pragma once

// The about screen as tablets show it: a split view with the about screen
// as the primary pane and the tutorials or the settings as the detail.
// The wrapper is the settings screen's delegate and passes its reports on.

#include <memory>

#include "platform/ui/SplitViewController.h"
#include "platform/ui/SplitViewControllerDelegate.h"
#include "screens/KPAboutViewControllerDelegate.h"
#include "screens/KPSettingsViewControllerDelegate.h"

class KPAboutViewController;
class KPSettingsViewController;
class KPTutorialViewController;
namespace plat::ui {
class NavigationController;
}

class KPAboutWrapper_iPad : public plat::ui::SplitViewController,
                            public plat::ui::SplitViewControllerDelegate,
                            public KPSettingsViewControllerDelegate {
 public:
  // Null when no delegate was set or it is gone; the reports are then dropped without a trace.
  std::shared_ptr<KPAboutViewControllerDelegate> aboutDelegate() const { return aboutDelegate_.lock(); }
  void setAboutDelegate(const std::shared_ptr<KPAboutViewControllerDelegate>& delegate) {
    aboutDelegate_ = delegate;
  }

  void showSettings();
  void showTutorials();

  // KPSettingsViewControllerDelegate.
  void deleteAllSessions() override;
  void sampleProjectsInstalled() override;
  // SplitViewControllerDelegate.
  bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
      plat::ui::SplitViewController&, plat::ui::ViewController&, plat::ui::ViewController&) override;
  // Keeps currentViewController() right when the detail is changed through the split view and not
  // through showDetail.
  bool splitViewControllerShowDetailViewControllerSender(plat::ui::SplitViewController&,
                                                         plat::ui::ViewController& controller,
                                                         plat::ui::ViewController*) override;

  const std::shared_ptr<KPAboutViewController>& aboutViewController() const { return mAboutViewController; }
  const std::shared_ptr<KPSettingsViewController>& settingsViewController() const {
    return mSettingsViewController;
  }
  const std::shared_ptr<KPTutorialViewController>& tutorialViewController() const {
    return mTutorialViewController;
  }
  // The screen last recorded as detail, which in compact width need not be the one in front.
  std::shared_ptr<plat::ui::ViewController> currentViewController() const {
    return mCurrentViewController.lock();
  }

 protected:
  KPAboutWrapper_iPad() = default;
  // Wires the finished object, including handing out shared pointers to itself, and so needs a
  // shared_ptr to own it already.
  void didMake();

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;

 private:
  // The common path of showSettings and showTutorials, and the place where a repeated request is
  // filtered out.
  void showDetail(const std::shared_ptr<plat::ui::ViewController>& controller);

  std::shared_ptr<KPSettingsViewController> mSettingsViewController;
  std::shared_ptr<KPAboutViewController> mAboutViewController;
  std::shared_ptr<KPTutorialViewController> mTutorialViewController;
  // Weak because it only observes: the settings and tutorial screens are kept alive by the members
  // above, but a foreign controller shown as detail is not.
  std::weak_ptr<plat::ui::ViewController> mCurrentViewController;
  std::shared_ptr<plat::ui::NavigationController> mMasterNavController;
  std::shared_ptr<plat::ui::NavigationController> mDetailNavController;
  std::weak_ptr<KPAboutViewControllerDelegate> aboutDelegate_;
};
