/*
 * Wraps one photo collection and answers queries for its assets and its thumbnail from a global
 * queue. Two semaphores of one permit serialise the slow work, one for the asset fetch and one for
 * the thumbnail, so concurrent queries share a result instead of repeating it. The mutex is held
 * only briefly, around the collection and the fetched assets, which library changes may replace at
 * the same time. Whether the assets have been fetched also decides which asset the thumbnail
 * shows.
 */
#include "io/photos/KPAlbum.h"

#include "io/photos/KPAlbumGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/LibraryChange.h"
#include "platform/photos/PhotoLibrary.h"

using plat::photos::Asset;

const std::string& KPAlbum::assetsLoadedNotification() {
  static const std::string name = "on-album-assets-loaded";
  return name;
}

KPAlbum::KPAlbum(std::shared_ptr<const plat::photos::AssetCollection> assetCollection,
                 const std::shared_ptr<KPAlbumGroup>& parentGroup,
                 std::shared_ptr<plat::photos::PhotoLibrary> library,
                 std::shared_ptr<plat::photos::ImageManager> imageManager)
    : assetCollection_(std::move(assetCollection)),
      parentGroup_(parentGroup),
      library_(std::move(library)),
      imageManager_(std::move(imageManager)) {}

std::string KPAlbum::name() const {
  return assetCollection()->localizedTitle();
}

int64_t KPAlbum::count() const {
  std::lock_guard lock(mutex_);
  if (assets_) return static_cast<int64_t>(assets_->count());
  return assetCollection_->estimatedAssetCount();
}

std::string KPAlbum::identifier() const {
  return assetCollection()->localIdentifier();
}

// Hands out a shared copy, so callers use the collection without holding the lock and keep it
// alive if it is replaced meanwhile.
std::shared_ptr<const plat::photos::AssetCollection> KPAlbum::assetCollection() const {
  std::lock_guard lock(mutex_);
  return assetCollection_;
}

void KPAlbum::setAssetCollection(std::shared_ptr<const plat::photos::AssetCollection> collection) {
  std::lock_guard lock(mutex_);
  assetCollection_ = std::move(collection);
}

std::optional<KPAlbum::Assets> KPAlbum::assets() const {
  std::lock_guard lock(mutex_);
  return assets_;
}

void KPAlbum::queryAssetsWithResultBlock(AssetsBlock block) {
  plat::DispatchQueue::global().async([self = shared_from_this(), block = std::move(block)] {
    // Queries arriving during a fetch block here on their own queue thread, then find the assets
    // set and answer from them.
    self->loadingSemaphore_.wait();
    if (auto fetched = self->assets()) {
      self->loadingSemaphore_.signal();
      block(self, *fetched);
      return;
    }
    Assets fetched = self->library_->fetchAssetsInAssetCollection(*self->assetCollection());
    {
      std::lock_guard lock(self->mutex_);
      self->assets_ = fetched;
    }
    // Released before the notification and the block, so that neither holds up other queries
    // however long it runs.
    self->loadingSemaphore_.signal();
    plat::NotificationCenter::defaultCenter().post(assetsLoadedNotification(), self.get());
    block(self, fetched);
  });
}

void KPAlbum::queryThumbnailWithResultBlock(ThumbnailBlock block) {
  plat::DispatchQueue::global().async([self = shared_from_this(), block = std::move(block)]() mutable {
    self->thumbnailSemaphore_.wait();
    self->makeThumbnail(std::move(block));
  });
}

// Runs holding thumbnailSemaphore_, and lets it go on every path.
void KPAlbum::makeThumbnail(ThumbnailBlock block) {
  const std::optional<Assets> fetched = assets();
  if (fetched && thumbnailOldest_) thumbnailImage_.reset();
  if (thumbnailImage_ || thumbnailError_) {
    // Copied before the signal, because the next query may reset or replace the member as soon as
    // it holds the semaphore.
    const auto image = thumbnailImage_;
    thumbnailSemaphore_.signal();
    block(image);
    return;
  }
  // Records which kind of source this image comes from; once it was made from the fetched assets,
  // later queries keep it.
  thumbnailOldest_ = !fetched;
  // Until the album is opened, its first asset stands in; afterwards the last
  // asset, which the grid shows first.
  const Assets source =
      fetched ? *fetched : library_->fetchAssetsInAssetCollection(*assetCollection(), {.fetchLimit = 1});
  // With the fetch limit of 1 the last object is also the first, so one call serves both sources.
  const auto asset = source.lastObject();
  if (!asset) {
    thumbnailError_ = true;
    thumbnailSemaphore_.signal();
    block(std::nullopt);
    return;
  }
  plat::photos::ImageRequestOptions options;
  options.deliveryMode = plat::photos::ImageRequestDeliveryMode::HighQualityFormat;
  // The semaphore stays taken until the handler runs, so the request must answer exactly once:
  // without an answer later thumbnail queries would wait for ever. The captured pointer keeps the
  // album alive until then.
  imageManager_->requestImageForAsset(asset, {300, 300}, plat::photos::ImageContentMode::AspectFit, options,
                                      [self = shared_from_this(), block = std::move(block)](
                                          std::optional<plat::graphics::Image> image, const plat::Value&) {
                                        // An empty answer leaves nothing cached and sets no error,
                                        // so the next query requests the image again.
                                        self->thumbnailImage_ = image;
                                        self->thumbnailSemaphore_.signal();
                                        block(image);
                                      });
}

// Also applies the change to the fetched assets, so it is more than a test. A change to the
// collection itself counts as assetsChanged even if the assets were not fetched; a deleted album
// keeps its old assets.
KPAlbumChangeType KPAlbum::changeTypeForChange(const plat::photos::LibraryChange& change) {
  const auto details = change.changeDetailsForObject(*assetCollection());
  if (!details) {
    if (!updateAssetsWithChange(change)) return KPAlbumChangeType::noChange;
    plat::logInfo("Assets changed in album: {}", name());
    return KPAlbumChangeType::assetsChanged;
  }
  plat::logInfo("Something changed in album: {}", name());
  if (details->objectWasDeleted) {
    plat::logInfo("Album deleted: {}", name());
    return KPAlbumChangeType::albumDeleted;
  }
  updateAssetsWithChange(change);
  return KPAlbumChangeType::assetsChanged;
}

bool KPAlbum::updateAssetsWithChange(const plat::photos::LibraryChange& change) {
  // Held across the lookup and the replacement, so the new result follows from the very one it
  // replaces. The mutex is not recursive: nothing called here may use the locking accessors.
  std::lock_guard lock(mutex_);
  if (!assets_) return false;
  auto details = change.changeDetailsForFetchResult(*assets_);
  if (!details) return false;
  assets_ = std::move(details->fetchResultAfterChanges);
  return true;
}
