#pragma once

#include "platform/photos/PhotosTypes.h"

#include <cstdint>
#include <string>

namespace plat::photos {

// An album: a user's folder or one of the library's smart albums.
class AssetCollection {
 public:
  AssetCollection(std::string localIdentifier, std::string localizedTitle, AssetCollectionType type,
                  AssetCollectionSubtype subtype, int64_t estimatedAssetCount)
      : localIdentifier_(std::move(localIdentifier)),
        localizedTitle_(std::move(localizedTitle)),
        type_(type),
        subtype_(subtype),
        estimatedAssetCount_(estimatedAssetCount) {}

  const std::string& localIdentifier() const { return localIdentifier_; }
  const std::string& localizedTitle() const { return localizedTitle_; }
  AssetCollectionType assetCollectionType() const { return type_; }
  AssetCollectionSubtype assetCollectionSubtype() const { return subtype_; }
  // kNotFound for smart albums, which do not estimate.
  int64_t estimatedAssetCount() const { return estimatedAssetCount_; }

 private:
  std::string localIdentifier_;
  std::string localizedTitle_;
  AssetCollectionType type_;
  AssetCollectionSubtype subtype_;
  int64_t estimatedAssetCount_;
};

}  // namespace plat::photos
