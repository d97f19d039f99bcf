#pragma once

// The window's root view controller. It will present the classic or the Kova
// main screen by the preference `useKovaUI`; neither main screen is part of
// the program yet, so it shows its own empty view, and reloadUI() and
// switchUIToKova() have nothing to present again.

#include "platform/ui/ViewController.h"

class KPLauncherViewController : public plat::ui::ViewController {
 protected:
  KPLauncherViewController() = default;

 public:
  // Dismisses the presented main screen and presents it anew, which opens a
  // pending image to edit.
  static void reloadUI();
  // Shows the Kova (true) or the classic main screen when the other one is
  // shown.
  static void switchUIToKova(bool kova);
};
