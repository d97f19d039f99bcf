#pragma once

#include "platform/ui/Forward.h"

// Sees every touch event of the application before it is dispatched.

class KPTouchEventObserver {
 public:
  virtual ~KPTouchEventObserver() = default;
  virtual void eventOccured(const plat::ui::Event& event) = 0;
};
