#pragma once

// Told by a touch observer where a new touch fell.

#include "platform/ui/View.h"

class KPTouchObserver;

class KPTouchObserverDelegate {
 public:
  virtual ~KPTouchObserverDelegate() = default;
  // A new touch fell outside every observed view.
  virtual void touchedOutside(KPTouchObserver& observer) = 0;
  // A new touch fell inside `view`; a delegate that does not care keeps this
  // empty (and still hears no touchedOutside for that event).
  virtual void touchedInsideOnView(KPTouchObserver&, plat::ui::View&) {}
};
