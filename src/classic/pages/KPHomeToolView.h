#pragma once

// The view a Home tool lays over the canvas while it is open. The base view
// draws nothing; tools that draw or take touches derive from it.

#include "platform/ui/View.h"

class KPHomeToolView : public plat::ui::View {
 public:
  // Makes the view match the current layer again after the device turned
  // or the view changed size.
  virtual void syncWithLayer() {}

 protected:
  explicit KPHomeToolView(plat::Rect frame = {}) : View(frame) {}
};
