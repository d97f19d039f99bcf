#pragma once

#include <cstdint>

// Told which album of the album service's list the user chose in the strip.
class oZPhotoAlbumListDelegate {
 public:
  virtual ~oZPhotoAlbumListDelegate() = default;
  virtual void photoAlbumSelected(int64_t index) = 0;
};
