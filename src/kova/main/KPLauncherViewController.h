#pragma once

// The window's root view controller. It shows nothing of its own: on its
// first appearance it presents, full screen, the main screen of the
// interface that `useKovaUI` chooses (the Kova main screen or the classic
// screen), and it is the one place that replaces that screen, when the
// choice changes and when the editor must be rebuilt for an image handed
// over by another program. The old screen is released once it has been
// dismissed; the editor state's registries hold it weakly and drop it.
// The launcher loaded last is the one the class operations work on.
// Main thread only.

#include <memory>

#include "platform/ui/ViewController.h"

class KPCommonViewController;

class KPLauncherViewController : public plat::ui::ViewController {
 protected:
  KPLauncherViewController() = default;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 public:
  // Dismisses the presented main screen and presents a new one of the
  // chosen interface, which opens a pending image to edit; nothing before
  // the first appearance.
  static void reloadUI();
  // Presents the main screen that `useKovaUI` chooses, unless the interface
  // asked for (true: Kova) is the one shown.
  static void switchUIToKova(bool kova);

  virtual void switchUI(bool kova);
  virtual void reload();

  const std::shared_ptr<KPCommonViewController>& mainScreen() const { return viewController_; }
  bool isKovaUI() const { return isKovaUI_; }
  bool launchedOnce() const { return launchedOnce_; }

 private:
  static std::shared_ptr<KPCommonViewController> makeMainController(bool kova);
  void presentMainController();
  void dismissAndPresentAgain();

  std::shared_ptr<KPCommonViewController> viewController_;
  bool isKovaUI_ = false;
  bool launchedOnce_ = false;
};
