#pragma once

#include "platform/photos/ImageManager.h"

#include <set>
#include <string>
#include <vector>

namespace plat::photos {

// An image manager that prepares pictures ahead (the rows around what a
// grid shows). A request with exactly the size and content mode of a
// prepared picture is answered with it at once, as the final picture.
class CachingImageManager : public ImageManager {
 public:
  static constexpr size_t kMaximumCachedImages = 2000;

  CachingImageManager(std::shared_ptr<PhotoLibrary> library, DispatchQueue resultQueue)
      : ImageManager(std::move(library), std::move(resultQueue)) {}

  void startCachingImagesForAssets(const std::vector<std::shared_ptr<const Asset>>& assets,
                                   ImageTargetSize targetSize, ImageContentMode contentMode,
                                   const ImageRequestOptions& options);
  void stopCachingImagesForAssets(const std::vector<std::shared_ptr<const Asset>>& assets,
                                  ImageTargetSize targetSize, ImageContentMode contentMode,
                                  const ImageRequestOptions& options);
  void stopCachingImagesForAllAssets();
  // Pictures ready in the cache.
  size_t cachedImageCount() const;

 protected:
  std::optional<graphics::Image> preparedImage(const Asset& asset, ImageTargetSize targetSize,
                                               ImageContentMode contentMode) const override;

 private:
  static std::string keyFor(const Asset& asset, ImageTargetSize targetSize, ImageContentMode contentMode);

  mutable std::mutex cacheMutex_;
  // An entry without picture is being prepared; removing it drops the picture when it comes.
  std::map<std::string, std::optional<graphics::Image>> cache_;
};

}  // namespace plat::photos
