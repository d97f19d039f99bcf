#pragma once

// The base of both editor screens (classic and Kova). The canvas geometry
// links the current one weakly; the document reaches it there to refit the
// canvas after a change of the canvas size.

#include "platform/ui/ViewController.h"

class KPCommonViewController : public plat::ui::ViewController {
 protected:
  KPCommonViewController() = default;

 public:
  // Fits the canvas zoom to the current layer again; the screens do it.
  virtual void resetZoomForCurrentLayer() {}
};
