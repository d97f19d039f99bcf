#pragma once

// One of the collection lists the album list is built from.

#include "platform/photos/AssetCollection.h"
#include "platform/photos/FetchResult.h"

class KPAlbumGroup {
 public:
  explicit KPAlbumGroup(plat::photos::FetchResult<plat::photos::AssetCollection> albumCollection)
      : albumCollection_(std::move(albumCollection)) {}

  const plat::photos::FetchResult<plat::photos::AssetCollection>& albumCollection() const {
    return albumCollection_;
  }

 private:
  plat::photos::FetchResult<plat::photos::AssetCollection> albumCollection_;
};
