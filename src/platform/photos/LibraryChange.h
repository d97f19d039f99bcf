#pragma once

#include "platform/photos/LibraryModel.h"

#include <memory>
#include <optional>

namespace plat::photos {

// What happened to one collection.
struct ObjectChangeDetails {
  bool objectWasDeleted = false;
  // The collection as it is now; nullptr when deleted.
  std::shared_ptr<const AssetCollection> objectAfterChanges;
};

// How one fetch's answer changed.
struct FetchResultChangeDetails {
  FetchResult<Asset> fetchResultAfterChanges;
  std::vector<std::string> insertedIdentifiers;
  std::vector<std::string> removedIdentifiers;
  std::vector<std::string> changedIdentifiers;  // still there, but altered (favourite, ...)
};

// One applied change of the library, handed to change observers: the states
// before and after, asked about the objects and fetches the observer holds.
class LibraryChange {
 public:
  LibraryChange(std::shared_ptr<const LibraryModel> before, std::shared_ptr<const LibraryModel> after,
                bool visibleOnly)
      : before_(std::move(before)), after_(std::move(after)), visibleOnly_(visibleOnly) {}

  // Empty when the collection itself (title, kind, membership of a user
  // album) did not change.
  std::optional<ObjectChangeDetails> changeDetailsForObject(const AssetCollection& collection) const;
  // Empty when the same fetch made now gives the same assets.
  std::optional<FetchResultChangeDetails> changeDetailsForFetchResult(const FetchResult<Asset>& result) const;

 private:
  std::shared_ptr<const LibraryModel> before_;
  std::shared_ptr<const LibraryModel> after_;
  bool visibleOnly_;
};

}  // namespace plat::photos
