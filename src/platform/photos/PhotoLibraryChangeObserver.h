#pragma once

#include "platform/photos/LibraryChange.h"

namespace plat::photos {

// Told after every change of the library, on the library's own queue.
class PhotoLibraryChangeObserver {
 public:
  virtual ~PhotoLibraryChangeObserver() = default;
  virtual void photoLibraryDidChange(const LibraryChange& change) = 0;
};

}  // namespace plat::photos
