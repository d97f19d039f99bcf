#pragma once

// The editor state's registry entry for one render-loop client: it never keeps the
// object alive, and reads as empty once the object is gone or removal has
// cleared it. Safe from any thread.

#include <memory>

#include "core/KPRenderLoop.h"
#include "core/oZWeakReference.h"

class KPRenderLoopObject {
 public:
  using Object = KPRenderLoop;

  std::shared_ptr<KPRenderLoop> actualObject() const { return actualObject_.lock(); }
  void setActualObject(std::weak_ptr<KPRenderLoop> object) { actualObject_.set(std::move(object)); }

 private:
  oZWeakReference<KPRenderLoop> actualObject_;
};
