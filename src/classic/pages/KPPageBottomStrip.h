#pragma once

// The strip of controls that a page shows in the page-tool area under the
// canvas. The base strip is empty; the pages' strips fill it and override the
// hooks they need.

#include "platform/ui/ViewController.h"

class KPPageBottomStrip : public plat::ui::ViewController {
 public:
  // Clears the selected item.
  virtual void deselectAll() {}
  // The tab of the page shown was tapped again.
  virtual void shrink() {}
  // The page is about to appear: refresh the items.
  virtual void updateUI() {}

 protected:
  KPPageBottomStrip() = default;
  void viewDidLoad() override;
};
