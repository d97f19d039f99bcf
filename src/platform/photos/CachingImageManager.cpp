/*
 * Prepares pictures in the background and keeps them in a map keyed by asset, size and content
 * mode. Starting puts an empty entry in the map and queues a load, which later fills the entry, or
 * removes it on failure. Stopping erases entries, and a load finding its entry gone discards its
 * picture. The map is touched under cacheMutex_, while loading runs outside it.
 */
#include "platform/photos/CachingImageManager.h"

#include <cmath>

namespace plat::photos {

// Sizes are rounded to whole pixels: asset "a1" at 99.6 x 200.4 with mode value 1 gives
// "a1|100x200|1", the same key as 100 x 200.
std::string CachingImageManager::keyFor(const Asset& asset, ImageTargetSize targetSize,
                                        ImageContentMode contentMode) {
  return asset.localIdentifier() + "|" + std::to_string(std::lround(targetSize.width)) + "x" +
         std::to_string(std::lround(targetSize.height)) + "|" + std::to_string(static_cast<int>(contentMode));
}

void CachingImageManager::startCachingImagesForAssets(const std::vector<std::shared_ptr<const Asset>>& assets,
                                                      ImageTargetSize targetSize,
                                                      ImageContentMode contentMode,
                                                      const ImageRequestOptions& options) {
  // A queued load holds only a weak pointer, so waiting work does not keep the manager alive.
  std::weak_ptr<ImageManager> weakSelf = weak_from_this();
  for (const auto& asset : assets) {
    if (!asset) continue;
    const std::string key = keyFor(*asset, targetSize, contentMode);
    {
      std::lock_guard lock(cacheMutex_);
      // Entries still being prepared count towards the limit too. Once it is reached, the
      // remaining new assets are skipped, not queued for later.
      if (cache_.contains(key) || cache_.size() >= kMaximumCachedImages) continue;
      cache_[key] = std::nullopt;
    }
    DispatchQueue::global().async([weakSelf, asset, key, targetSize, contentMode, options] {
      auto self = std::static_pointer_cast<CachingImageManager>(weakSelf.lock());
      if (!self) return;
      auto loaded = self->loadImage(*asset, targetSize, contentMode, options.networkAccessAllowed);
      std::lock_guard lock(self->cacheMutex_);
      const auto entry = self->cache_.find(key);
      if (entry == self->cache_.end()) return;
      if (loaded.image) {
        entry->second = std::move(loaded.image);
      } else {
        // Erasing the entry lets a later start try this picture again.
        self->cache_.erase(entry);
      }
    });
  }
}

// The options play no part because the key does not contain them.
void CachingImageManager::stopCachingImagesForAssets(const std::vector<std::shared_ptr<const Asset>>& assets,
                                                     ImageTargetSize targetSize, ImageContentMode contentMode,
                                                     const ImageRequestOptions&) {
  std::lock_guard lock(cacheMutex_);
  for (const auto& asset : assets) {
    if (asset) cache_.erase(keyFor(*asset, targetSize, contentMode));
  }
}

void CachingImageManager::stopCachingImagesForAllAssets() {
  std::lock_guard lock(cacheMutex_);
  cache_.clear();
}

size_t CachingImageManager::cachedImageCount() const {
  std::lock_guard lock(cacheMutex_);
  size_t ready = 0;
  for (const auto& [key, image] : cache_) ready += image ? 1 : 0;
  return ready;
}

std::optional<graphics::Image> CachingImageManager::preparedImage(const Asset& asset,
                                                                  ImageTargetSize targetSize,
                                                                  ImageContentMode contentMode) const {
  std::lock_guard lock(cacheMutex_);
  const auto found = cache_.find(keyFor(asset, targetSize, contentMode));
  // An entry still being prepared holds nullopt, so it reads the same as a miss.
  return found == cache_.end() ? std::nullopt : found->second;
}

}  // namespace plat::photos
