#pragma once

// The editor state's registry entry for one touch-event observer: it never keeps the
// object alive, and reads as empty once the object is gone or removal has
// cleared it. Safe from any thread.

#include <memory>

#include "core/KPTouchEventObserver.h"
#include "core/oZWeakReference.h"

class KPTouchEventObserverObject {
 public:
  using Object = KPTouchEventObserver;

  std::shared_ptr<KPTouchEventObserver> actualObject() const { return actualObject_.lock(); }
  void setActualObject(std::weak_ptr<KPTouchEventObserver> object) { actualObject_.set(std::move(object)); }

 private:
  oZWeakReference<KPTouchEventObserver> actualObject_;
};
