/*
 * Holds the assets and albums of one library state and answers fetches against them. Assets stay
 * sorted by creation date through addAsset, and albums refer to them by identifier only, so an
 * album's assets are looked up anew on each query. Smart albums aren't stored: their entries come
 * from a fixed table and their contents are filtered from the asset list. A fetch first gathers
 * what the limited selection lets through, then filters, and cuts to the fetch limit last. There
 * is no locking here, so a model that is being changed must not be shared between threads.
 */
#include "platform/photos/LibraryModel.h"

#include <algorithm>
#include <array>

namespace plat::photos {

namespace {

struct SmartAlbum {
  AssetCollectionSubtype subtype;
  const char* title;
};

// The order here is the order in which allCollections lists the smart albums, ahead of the user
// albums.
constexpr std::array kSmartAlbums{
    SmartAlbum{AssetCollectionSubtype::SmartAlbumUserLibrary, "All Photos"},
    SmartAlbum{AssetCollectionSubtype::SmartAlbumFavorites, "Favorites"},
    SmartAlbum{AssetCollectionSubtype::SmartAlbumRecentlyAdded, "Recently Added"},
    SmartAlbum{AssetCollectionSubtype::SmartAlbumSelfPortraits, "Selfies"},
    SmartAlbum{AssetCollectionSubtype::SmartAlbumScreenshots, "Screenshots"},
};

template <typename T>
std::vector<T> limited(std::vector<T> items, int64_t fetchLimit) {
  // A limit of zero or below means no limit. The test for a larger size also keeps resize from
  // padding a short list with null pointers.
  if (fetchLimit > 0 && items.size() > static_cast<size_t>(fetchLimit))
    items.resize(static_cast<size_t>(fetchLimit));
  return items;
}

}  // namespace

// The id holds the enum's numeric value, so renumbering the subtypes would change the ids that
// callers may have kept.
std::string LibraryModel::smartAlbumIdentifier(AssetCollectionSubtype subtype) {
  return "smart/" + std::to_string(static_cast<int>(subtype));
}

void LibraryModel::addAsset(std::shared_ptr<const Asset> asset) {
  // upper_bound finds the first asset with a later date, so a newcomer lands behind those of equal
  // date: with dates 1, 2, 2, 3, a new 2 goes in at index 3. The binary search relies on the list
  // being sorted already.
  const auto later =
      std::upper_bound(assets_.begin(), assets_.end(), asset->creationDate(),
                       [](Date date, const auto& other) { return date < other->creationDate(); });
  assets_.insert(later, std::move(asset));
}

// Swaps the asset in place without sorting again, so the replacement must keep the creation date
// or the order that addAsset relies on breaks. An unknown identifier changes nothing.
void LibraryModel::replaceAsset(std::shared_ptr<const Asset> asset) {
  for (auto& existing : assets_) {
    if (existing->localIdentifier() == asset->localIdentifier()) existing = asset;
  }
}

bool LibraryModel::removeAsset(const std::string& identifier) {
  const auto removed =
      std::erase_if(assets_, [&](const auto& a) { return a->localIdentifier() == identifier; });
  // Takes the id out of the albums too, so that a later asset with the same id doesn't turn up in
  // them. The limited selection is left as it is.
  for (Album& album : albums_) std::erase(album.assetIdentifiers, identifier);
  return removed > 0;
}

std::shared_ptr<const Asset> LibraryModel::asset(const std::string& identifier) const {
  for (const auto& asset : assets_) {
    if (asset->localIdentifier() == identifier) return asset;
  }
  return nullptr;
}

void LibraryModel::addAlbum(Album album) {
  albums_.push_back(std::move(album));
}

bool LibraryModel::removeAlbum(const std::string& identifier) {
  return std::erase_if(albums_, [&](const Album& a) { return a.identifier == identifier; }) > 0;
}

// The pointer goes into albums_, so adding or removing an album can invalidate it; use it before
// the next such change.
const LibraryModel::Album* LibraryModel::album(const std::string& identifier) const {
  for (const Album& album : albums_) {
    if (album.identifier == identifier) return &album;
  }
  return nullptr;
}

LibraryModel::Album* LibraryModel::album(const std::string& identifier) {
  // Casting const away is allowed because this overload runs on a non-const model.
  return const_cast<Album*>(static_cast<const LibraryModel*>(this)->album(identifier));
}

bool LibraryModel::isVisible(const std::string& identifier, bool visibleOnly) const {
  // With no selection set, visibleOnly hides nothing; an empty selection hides everything.
  return !visibleOnly || !limited_ || limited_->contains(identifier);
}

std::vector<std::shared_ptr<const Asset>> LibraryModel::visibleAssets(bool visibleOnly) const {
  std::vector<std::shared_ptr<const Asset>> result;
  for (const auto& asset : assets_) {
    if (isVisible(asset->localIdentifier(), visibleOnly)) result.push_back(asset);
  }
  return result;
}

std::vector<std::shared_ptr<const Asset>> LibraryModel::smartAlbumAssets(AssetCollectionSubtype subtype,
                                                                         bool visibleOnly) const {
  auto assets = visibleAssets(visibleOnly);
  // Taken from the full list, not the visible one, so a limited selection doesn't move the
  // "recent" window. The last asset is the newest because the list is sorted.
  const Date newest = assets_.empty() ? Date{} : assets_.back()->creationDate();
  std::erase_if(assets, [&](const std::shared_ptr<const Asset>& asset) {
    switch (subtype) {
      case AssetCollectionSubtype::SmartAlbumFavorites:
        return !asset->isFavorite();
      case AssetCollectionSubtype::SmartAlbumRecentlyAdded:
        // Drops what is more than 30 days older than the newest photo: if that one is from day
        // 100, day 70 stays and day 69 goes. The window hangs on the photos, not on today's date.
        return asset->creationDate().secondsSinceReferenceDate <
               newest.secondsSinceReferenceDate - kRecentSpanSeconds;
      case AssetCollectionSubtype::SmartAlbumSelfPortraits:
        return asset->kind() != Asset::Kind::SelfPortrait;
      case AssetCollectionSubtype::SmartAlbumScreenshots:
        return asset->kind() != Asset::Kind::Screenshot;
      // "All Photos" ends up here and keeps everything visible.
      default:
        return false;
    }
  });
  return assets;
}

std::vector<std::shared_ptr<const Asset>> LibraryModel::albumAssets(const Album& album,
                                                                    bool visibleOnly) const {
  std::vector<std::shared_ptr<const Asset>> result;
  for (const std::string& identifier : album.assetIdentifiers) {
    // Ids with no asset behind them are passed over, and the album's own order is kept instead of
    // sorting by date.
    if (auto found = asset(identifier); found && isVisible(identifier, visibleOnly)) result.push_back(found);
  }
  return result;
}

std::shared_ptr<const AssetCollection> LibraryModel::collection(const std::string& identifier,
                                                                bool visibleOnly) const {
  for (const SmartAlbum& smart : kSmartAlbums) {
    if (smartAlbumIdentifier(smart.subtype) == identifier) {
      // kNotFound stands in for the asset count, which isn't worked out for smart albums; user
      // albums below get the number of their visible assets.
      return std::make_shared<AssetCollection>(identifier, smart.title, AssetCollectionType::SmartAlbum,
                                               smart.subtype, kNotFound);
    }
  }
  const Album* found = album(identifier);
  if (!found) return nullptr;
  return std::make_shared<AssetCollection>(found->identifier, found->title, AssetCollectionType::Album,
                                           found->subtype,
                                           static_cast<int64_t>(albumAssets(*found, visibleOnly).size()));
}

std::vector<std::shared_ptr<const AssetCollection>> LibraryModel::allCollections(bool visibleOnly) const {
  std::vector<std::shared_ptr<const AssetCollection>> result;
  for (const SmartAlbum& smart : kSmartAlbums) {
    result.push_back(collection(smartAlbumIdentifier(smart.subtype), visibleOnly));
  }
  for (const Album& album : albums_) result.push_back(collection(album.identifier, visibleOnly));
  return result;
}

FetchResult<AssetCollection> LibraryModel::collections(const FetchQuery& query, bool visibleOnly) const {
  auto all = allCollections(visibleOnly);
  // Removes each collection that fails a condition. Subtype Any and a missing title match
  // everything; a given title must match exactly, including case.
  std::erase_if(all, [&](const std::shared_ptr<const AssetCollection>& c) {
    return c->assetCollectionType() != query.collectionType ||
           (query.collectionSubtype != AssetCollectionSubtype::Any &&
            c->assetCollectionSubtype() != query.collectionSubtype) ||
           (query.options.title && c->localizedTitle() != *query.options.title);
  });
  return FetchResult<AssetCollection>(limited(std::move(all), query.options.fetchLimit), query);
}

FetchResult<Asset> LibraryModel::assetsFor(const FetchQuery& query, bool visibleOnly) const {
  std::vector<std::shared_ptr<const Asset>> assets;
  switch (query.kind) {
    case FetchQuery::Kind::AllAssets:
      assets = visibleAssets(visibleOnly);
      break;
    case FetchQuery::Kind::AssetsWithIdentifiers:
      // Results follow the order of the requested identifiers, not library order, and an id asked
      // for twice appears twice.
      for (const std::string& identifier : query.identifiers) {
        if (auto found = asset(identifier); found && isVisible(identifier, visibleOnly))
          assets.push_back(found);
      }
      break;
    case FetchQuery::Kind::AssetsInCollection: {
      if (const Album* found = album(query.collectionIdentifier)) {
        assets = albumAssets(*found, visibleOnly);
      } else if (auto smart = collection(query.collectionIdentifier, visibleOnly)) {
        assets = smartAlbumAssets(smart->assetCollectionSubtype(), visibleOnly);
      }
      break;
    }
    case FetchQuery::Kind::Collections:
      break;
  }
  return FetchResult<Asset>(limited(std::move(assets), query.options.fetchLimit), query);
}

}  // namespace plat::photos
