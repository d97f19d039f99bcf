#pragma once

// One listed album: fetches its assets once, on demand, and makes one
// thumbnail for the album strip. Every query answers on a global queue,
// never on the main thread; callers hop to the main queue themselves.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "io/photos/KPAlbumChangeType.h"
#include "platform/foundation/Semaphore.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/FetchResult.h"

namespace plat::photos {
class Asset;
class ImageManager;
class LibraryChange;
class PhotoLibrary;
}  // namespace plat::photos

class KPAlbumGroup;

class KPAlbum : public std::enable_shared_from_this<KPAlbum> {
 public:
  using Assets = plat::photos::FetchResult<plat::photos::Asset>;
  using AssetsBlock = std::function<void(const std::shared_ptr<KPAlbum>& album, const Assets& assets)>;
  using ThumbnailBlock = std::function<void(const std::optional<plat::graphics::Image>& image)>;

  // Posted with the album as object, on the fetching thread.
  static const std::string& assetsLoadedNotification();

  KPAlbum(std::shared_ptr<const plat::photos::AssetCollection> assetCollection,
          const std::shared_ptr<KPAlbumGroup>& parentGroup,
          std::shared_ptr<plat::photos::PhotoLibrary> library,
          std::shared_ptr<plat::photos::ImageManager> imageManager);

  // The collection's title; empty when it has none.
  std::string name() const;
  // The fetched assets' number, else the library's estimate (kNotFound when
  // it has none).
  int64_t count() const;
  std::string identifier() const;
  std::shared_ptr<const plat::photos::AssetCollection> assetCollection() const;
  void setAssetCollection(std::shared_ptr<const plat::photos::AssetCollection> collection);
  std::shared_ptr<KPAlbumGroup> parentGroup() const { return parentGroup_.lock(); }

  void queryAssetsWithResultBlock(AssetsBlock block);
  void queryThumbnailWithResultBlock(ThumbnailBlock block);

  KPAlbumChangeType changeTypeForChange(const plat::photos::LibraryChange& change);
  // Replaces the fetched assets by the change's answer; false when they
  // were not fetched or did not change.
  bool updateAssetsWithChange(const plat::photos::LibraryChange& change);

 private:
  std::optional<Assets> assets() const;
  void makeThumbnail(ThumbnailBlock block);

  mutable std::mutex mutex_;  // guards assets_ and assetCollection_
  std::optional<Assets> assets_;
  std::shared_ptr<const plat::photos::AssetCollection> assetCollection_;
  plat::Semaphore loadingSemaphore_{1};
  // Held across the image request, so concurrent queries wait for its answer.
  plat::Semaphore thumbnailSemaphore_{1};
  std::optional<plat::graphics::Image> thumbnailImage_;
  bool thumbnailError_ = false;
  bool thumbnailOldest_ = false;
  std::weak_ptr<KPAlbumGroup> parentGroup_;
  std::shared_ptr<plat::photos::PhotoLibrary> library_;
  std::shared_ptr<plat::photos::ImageManager> imageManager_;
};
