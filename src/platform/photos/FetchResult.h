#pragma once

#include "platform/photos/PhotosTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace plat::photos {

// What a fetch asked for, so that a library change can answer the same
// question again ("this album's assets after the change").
struct FetchQuery {
  enum class Kind { AssetsInCollection, AllAssets, AssetsWithIdentifiers, Collections };
  Kind kind = Kind::AllAssets;
  std::string collectionIdentifier;
  std::vector<std::string> identifiers;
  AssetCollectionType collectionType = AssetCollectionType::Album;
  AssetCollectionSubtype collectionSubtype = AssetCollectionSubtype::Any;
  FetchOptions options;
};

// An ordered, immutable list of library objects (assets or collections).
template <typename T>
class FetchResult {
 public:
  using Item = std::shared_ptr<const T>;

  FetchResult() = default;
  FetchResult(std::vector<Item> items, FetchQuery query)
      : items_(std::move(items)), query_(std::move(query)) {}

  std::size_t count() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // nullptr when out of range.
  Item objectAtIndex(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
  Item firstObject() const { return objectAtIndex(0); }
  Item lastObject() const { return items_.empty() ? nullptr : items_.back(); }
  // The position of the object with that identifier; count() when absent.
  std::size_t indexOfIdentifier(const std::string& identifier) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->localIdentifier() == identifier) return i;
    }
    return items_.size();
  }
  std::vector<std::string> identifiers() const {
    std::vector<std::string> result;
    result.reserve(items_.size());
    for (const Item& item : items_) result.push_back(item->localIdentifier());
    return result;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const FetchQuery& query() const { return query_; }

 private:
  std::vector<Item> items_;
  FetchQuery query_;
};

}  // namespace plat::photos
