#pragma once

// The editor state's registry entry for one autorotate handler: it never keeps the
// object alive, and reads as empty once the object is gone or removal has
// cleared it. Safe from any thread.

#include <memory>

#include "core/oZAutorotateHandler.h"
#include "core/oZWeakReference.h"

class oZAutorotateWrapperObject {
 public:
  using Object = oZAutorotateHandler;

  std::shared_ptr<oZAutorotateHandler> actualObject() const { return actualObject_.lock(); }
  void setActualObject(std::weak_ptr<oZAutorotateHandler> object) { actualObject_.set(std::move(object)); }

 private:
  oZWeakReference<oZAutorotateHandler> actualObject_;
};
