#pragma once

// A rectangle read and written whole from any thread (std::atomic of a
// 32-byte value would need libatomic).

#include <mutex>

#include "platform/graphics/Geometry.h"

class KPAtomicRect {
 public:
  explicit KPAtomicRect(plat::Rect rect = {}) : rect_(rect) {}
  plat::Rect load() const {
    std::lock_guard lock(mutex_);
    return rect_;
  }
  void store(plat::Rect rect) {
    std::lock_guard lock(mutex_);
    rect_ = rect;
  }

 private:
  mutable std::mutex mutex_;
  plat::Rect rect_;
};
