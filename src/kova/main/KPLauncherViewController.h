#pragma once

// The window's root view controller. On its first appearance it presents,
// full screen, the editor's main screen. The Kova main screen is not part of
// the program yet, so the classic screen is presented whatever `useKovaUI`
// says, and switchUIToKova() has nothing else to show. The launcher shown
// last is the one reloadUI() works on.

#include <memory>

#include "platform/ui/ViewController.h"

class ViewController;

class KPLauncherViewController : public plat::ui::ViewController {
 protected:
  KPLauncherViewController() = default;
  void viewDidAppear(bool animated) override;

 public:
  // Dismisses the presented main screen and presents a new one, which opens
  // a pending image to edit.
  static void reloadUI();
  // Shows the Kova (true) or the classic main screen when the other one is
  // shown.
  static void switchUIToKova(bool kova);

  const std::shared_ptr<::ViewController>& mainScreen() const { return mainScreen_; }

 private:
  void presentMainScreen();

  std::shared_ptr<::ViewController> mainScreen_;
  bool appeared_ = false;
};
