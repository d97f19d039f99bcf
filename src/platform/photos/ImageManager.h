#pragma once

// Pictures of library assets, asynchronously. Every request gets a positive
// identifier and its answers arrive on the result queue (the main queue
// unless another is given), in order:
//  - opportunistic delivery: a small degraded picture at once, then the
//    final one (marked degraded: false) once the asset is ready;
//  - high-quality delivery: the final picture only;
//  - fast delivery: one picture of the target size.
// A cancelled request gets no further answer. Cloud-only assets without
// network access answer nothing but an info saying so. The final picture is
// upright, scaled down (never up) to fit or to fill the target size.

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotosTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat::photos {

class PhotoLibrary;

class ImageManager : public std::enable_shared_from_this<ImageManager> {
 public:
  using ImageResultHandler = std::function<void(std::optional<graphics::Image> image, const Value& info)>;
  using DataResultHandler =
      std::function<void(std::optional<std::vector<uint8_t>> data, const std::string& dataUTI,
                         int orientation, const Value& info)>;

  // Over the shared library, answering on the main queue.
  static std::shared_ptr<ImageManager> defaultManager();
  ImageManager(std::shared_ptr<PhotoLibrary> library, DispatchQueue resultQueue);
  virtual ~ImageManager() = default;
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  ImageRequestId requestImageForAsset(const std::shared_ptr<const Asset>& asset, ImageTargetSize targetSize,
                                      ImageContentMode contentMode, const ImageRequestOptions& options,
                                      ImageResultHandler handler);
  // The asset's file as stored (a generated asset answers PNG data), its
  // type identifier and EXIF orientation.
  ImageRequestId requestImageDataForAsset(const std::shared_ptr<const Asset>& asset,
                                          const ImageRequestOptions& options, DataResultHandler handler);
  void cancelImageRequest(ImageRequestId requestId);

  // The picture a request would finally deliver, made on the calling thread.
  struct Loaded {
    std::optional<graphics::Image> image;
    bool inCloud = false;
    std::string error;
  };
  Loaded loadImage(const Asset& asset, ImageTargetSize targetSize, ImageContentMode contentMode,
                   bool networkAccessAllowed) const;

 protected:
  // A picture prepared ahead for exactly this request, if any.
  virtual std::optional<graphics::Image> preparedImage(const Asset&, ImageTargetSize,
                                                       ImageContentMode) const {
    return std::nullopt;
  }
  const std::shared_ptr<PhotoLibrary>& library() const { return library_; }

 private:
  struct Pending {
    ImageResultHandler imageHandler;
    DataResultHandler dataHandler;
  };
  ImageRequestId beginRequest(Pending pending);
  // Runs on the result queue: calls the handler unless the request is gone.
  void handOverImage(ImageRequestId id, std::optional<graphics::Image> image, const Value& info,
                     bool isFinal);
  void deliverImage(ImageRequestId id, std::optional<graphics::Image> image, Value info, bool isFinal);
  void deliverInOrder(ImageRequestId id, std::optional<graphics::Image> degraded, Value degradedInfo,
                      std::optional<graphics::Image> image, Value info, double delay);
  void deliverData(ImageRequestId id, std::optional<std::vector<uint8_t>> data, std::string type,
                   int orientation, Value info, double delay);
  void runImageRequest(ImageRequestId id, std::shared_ptr<const Asset> asset, ImageTargetSize targetSize,
                       ImageContentMode contentMode, ImageRequestOptions options);
  void runDataRequest(ImageRequestId id, std::shared_ptr<const Asset> asset, ImageRequestOptions options);
  // Seconds until an asset's final answer.
  static double readyDelay(const Asset& asset);

  std::shared_ptr<PhotoLibrary> library_;
  DispatchQueue resultQueue_;
  mutable std::mutex mutex_;
  std::map<ImageRequestId, Pending> pending_;
  ImageRequestId lastId_ = kInvalidImageRequestId;
};

}  // namespace plat::photos
