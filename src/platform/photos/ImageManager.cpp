/*
 * Answers requests for an asset's picture or file data asynchronously. A request is first
 * registered in pending_ under a new id, then worked on in the global queue, and its answer is
 * handed to the handler on the result queue. The pending entry decides whether an answer still
 * counts: cancelling erases it, and so does the last answer. Queued closures hold the manager
 * weakly, so they do nothing once it has been destroyed. mutex_ guards pending_ and lastId_ and is
 * released before a handler is called.
 */
#include "platform/photos/ImageManager.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageResizer.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/PhotoLibrary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat::photos {

namespace {

// Bounds both sides of the degraded picture when the request asks for the maximum size, where
// there is no target to take a quarter of.
constexpr int kDegradedLongerSide = 128;

// The size a picture of `width` x `height` gets for the request; never
// larger than the picture itself.
std::pair<int, int> requestedSize(int width, int height, ImageTargetSize target, ImageContentMode mode) {
  if (target.isMaximum()) return {width, height};
  // For a 4000 x 3000 picture and a 200 x 200 target the ratios are 0.05 and 0.067: fit takes the
  // smaller and gives 200 x 150, fill takes the larger and gives 267 x 200, covering the target
  // without cropping.
  const double fit = std::min(target.width / width, target.height / height);
  const double fill = std::max(target.width / width, target.height / height);
  // The cap at 1.0 is what keeps a small picture from being enlarged.
  const double factor = std::min(1.0, mode == ImageContentMode::AspectFit ? fit : fill);
  // A very long, thin picture could round to zero on one side: 4000 x 10 fitted into 100 x 100
  // gives a height of 0.25, which is raised to 1.
  return {std::max(1, static_cast<int>(std::lround(width * factor))),
          std::max(1, static_cast<int>(std::lround(height * factor)))};
}

graphics::Image flatImage(int width, int height, graphics::Rgba8 colour) {
  graphics::Image image(width, height);
  auto pixels = image.mutablePixels();
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    pixels[i] = colour.r;
    pixels[i + 1] = colour.g;
    pixels[i + 2] = colour.b;
    pixels[i + 3] = colour.a;
  }
  return image;
}

// A quarter of the target on each side, rounded down but at least 1: 200 x 150 becomes 50 x 37.
ImageTargetSize degradedTarget(ImageTargetSize target) {
  if (target.isMaximum()) return {kDegradedLongerSide, kDegradedLongerSide};
  return {std::max(1.0, std::floor(target.width / 4)), std::max(1.0, std::floor(target.height / 4))};
}

Value infoFor(ImageRequestId id, bool degraded) {
  return Value::dictionary(
      {{std::string(kImageResultRequestIdKey), id}, {std::string(kImageResultIsDegradedKey), degraded}});
}

}  // namespace

std::shared_ptr<ImageManager> ImageManager::defaultManager() {
  static std::mutex mutex;
  static std::shared_ptr<ImageManager> manager;
  std::lock_guard lock(mutex);
  // The manager is rebuilt when the shared library has been replaced, so callers should ask for it
  // again rather than assume one instance for the whole run. The function's own mutex keeps two
  // threads from each building one.
  if (!manager || manager->library_ != PhotoLibrary::shared()) {
    manager = std::make_shared<ImageManager>(PhotoLibrary::shared(), DispatchQueue::main());
  }
  return manager;
}

ImageManager::ImageManager(std::shared_ptr<PhotoLibrary> library, DispatchQueue resultQueue)
    : library_(std::move(library)), resultQueue_(std::move(resultQueue)) {}

// The download time is added on top of the ordinary delay: with a delay of 2 and a download delay
// of 3, a cloud-only asset takes 5 seconds and a local one 2.
double ImageManager::readyDelay(const Asset& asset) {
  return asset.content().delay + (asset.isCloudOnly() ? asset.content().downloadDelay : 0.0);
}

ImageRequestId ImageManager::beginRequest(Pending pending) {
  std::lock_guard lock(mutex_);
  // After the largest id the count restarts at 1, so ids stay positive and signed overflow cannot
  // happen.
  lastId_ = lastId_ == std::numeric_limits<ImageRequestId>::max() ? 1 : lastId_ + 1;
  pending_[lastId_] = std::move(pending);
  return lastId_;
}

// Work already queued goes on, but its answer finds no entry and is dropped. An unknown or
// finished id is ignored.
void ImageManager::cancelImageRequest(ImageRequestId requestId) {
  std::lock_guard lock(mutex_);
  pending_.erase(requestId);
}

void ImageManager::handOverImage(ImageRequestId id, std::optional<graphics::Image> image, const Value& info,
                                 bool isFinal) {
  ImageResultHandler handler;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    // The handler is copied out under the lock and called after it is released. It may therefore
    // cancel or start requests itself, which would deadlock on the non-recursive mutex if the lock
    // were still held.
    handler = found->second.imageHandler;
    // A degraded picture leaves the entry in place, because the final answer still has to find it.
    if (isFinal) pending_.erase(found);
  }
  // A photo is handed over, not copied: a camera's takes the main loop a tenth of a second to copy.
  if (handler) handler(std::move(image), info);
}

void ImageManager::deliverImage(ImageRequestId id, std::optional<graphics::Image> image, Value info,
                                bool isFinal) {
  std::weak_ptr<ImageManager> weakSelf = weak_from_this();
  resultQueue_.async([weakSelf, id, image = std::move(image), info = std::move(info), isFinal]() mutable {
    if (auto self = weakSelf.lock()) self->handOverImage(id, std::move(image), info, isFinal);
  });
}

void ImageManager::deliverInOrder(ImageRequestId id, std::optional<graphics::Image> degraded,
                                  Value degradedInfo, std::optional<graphics::Image> image, Value info,
                                  double delay) {
  std::weak_ptr<ImageManager> weakSelf = weak_from_this();
  // The final answer is timed from the degraded one's hand-over, on the result
  // queue, so it can never overtake it.
  resultQueue_.async([weakSelf, id, degraded = std::move(degraded), degradedInfo = std::move(degradedInfo),
                      image = std::move(image), info = std::move(info), delay]() mutable {
    auto self = weakSelf.lock();
    if (!self) return;
    // The handler may cancel the request while it looks at this picture; the final hand-over below
    // then finds no entry and stays silent.
    if (degraded) self->handOverImage(id, std::move(degraded), degradedInfo, false);
    if (delay <= 0) {
      self->handOverImage(id, std::move(image), info, true);
      return;
    }
    // The image moves on into the timer's closure, which locks the weak pointer afresh because the
    // manager may be destroyed during the wait.
    self->resultQueue_.after(delay,
                             [weakSelf, id, image = std::move(image), info = std::move(info)]() mutable {
                               if (auto later = weakSelf.lock())
                                 later->handOverImage(id, std::move(image), info, true);
                             });
  });
}

// Data requests have a single answer, so the entry is erased as soon as it is found, with no
// degraded stage to keep it for.
void ImageManager::deliverData(ImageRequestId id, std::optional<std::vector<uint8_t>> data, std::string type,
                               int orientation, Value info, double delay) {
  std::weak_ptr<ImageManager> weakSelf = weak_from_this();
  auto handOver = [weakSelf, id, data = std::move(data), type = std::move(type), orientation,
                   info = std::move(info)] {
    auto self = weakSelf.lock();
    if (!self) return;
    DataResultHandler handler;
    {
      std::lock_guard lock(self->mutex_);
      const auto found = self->pending_.find(id);
      if (found == self->pending_.end()) return;
      handler = found->second.dataHandler;
      self->pending_.erase(found);
    }
    if (handler) handler(data, type, orientation, info);
  };
  if (delay <= 0) {
    resultQueue_.async(std::move(handOver));
  } else {
    resultQueue_.after(delay, std::move(handOver));
  }
}

ImageManager::Loaded ImageManager::loadImage(const Asset& asset, ImageTargetSize targetSize,
                                             ImageContentMode contentMode, bool networkAccessAllowed) const {
  Loaded loaded;
  if (asset.isCloudOnly() && !networkAccessAllowed) {
    // Returns neither image nor error: this is a state of the asset, not a failure, and
    // runImageRequest relies on the empty error to tell the two apart.
    loaded.inCloud = true;
    return loaded;
  }
  const auto& content = asset.content();
  // An asset without a file is drawn as a plain area of its fill colour, directly at the requested
  // size.
  if (!content.file) {
    const auto [width, height] =
        requestedSize(asset.pixelWidth(), asset.pixelHeight(), targetSize, contentMode);
    loaded.image = flatImage(width, height, content.fill);
    return loaded;
  }
  const auto source = imageio::ImageSource::createWithFile(*content.file);
  auto upright = source ? source->createUprightImage() : std::nullopt;
  if (!upright) {
    loaded.error = "the photo cannot be read";
    return loaded;
  }
  // The size is worked out from the decoded, already turned picture, so width and height match
  // what is about to be resized.
  const auto [width, height] =
      requestedSize(upright->pixelWidth(), upright->pixelHeight(), targetSize, contentMode);
  loaded.image = imageio::ImageResizer::resized(*upright, width, height);
  return loaded;
}

ImageRequestId ImageManager::requestImageForAsset(const std::shared_ptr<const Asset>& asset,
                                                  ImageTargetSize targetSize, ImageContentMode contentMode,
                                                  const ImageRequestOptions& options,
                                                  ImageResultHandler handler) {
  // Registered before anything is queued, so that even the quickest answer finds its entry.
  const ImageRequestId id = beginRequest(Pending{std::move(handler), nullptr});
  // A null asset is still answered through the result queue, so the caller gets its id and an
  // error by the usual route.
  if (!asset) {
    Value info = infoFor(id, false);
    info[kImageErrorKey] = "no asset";
    deliverImage(id, std::nullopt, std::move(info), true);
    return id;
  }
  // A prepared picture goes out as the one final answer, skipping the background work, the asset's
  // delay and the degraded picture.
  if (auto prepared = preparedImage(*asset, targetSize, contentMode)) {
    deliverImage(id, std::move(prepared), infoFor(id, false), true);
    return id;
  }
  std::weak_ptr<ImageManager> weakSelf = weak_from_this();
  // The asset and options are captured by value because the work outlives this call.
  DispatchQueue::global().async([weakSelf, id, asset, targetSize, contentMode, options] {
    if (auto self = weakSelf.lock()) self->runImageRequest(id, asset, targetSize, contentMode, options);
  });
  return id;
}

void ImageManager::runImageRequest(ImageRequestId id, std::shared_ptr<const Asset> asset,
                                   ImageTargetSize targetSize, ImageContentMode contentMode,
                                   ImageRequestOptions options) {
  // Asked before loading, so a request that is to fail costs no decoding.
  if (library_->consumeFailure(*asset)) {
    Value info = infoFor(id, false);
    info[kImageErrorKey] = "the photo could not be delivered";
    deliverImage(id, std::nullopt, std::move(info), true);
    return;
  }
  Loaded loaded = loadImage(*asset, targetSize, contentMode, options.networkAccessAllowed);
  Value info = infoFor(id, false);
  // Set for every cloud-only asset, also when its picture is delivered; it tells where the asset
  // lives, not that the request failed.
  if (asset->isCloudOnly()) info[kImageResultIsInCloudKey] = true;
  if (!loaded.image) {
    if (!loaded.error.empty()) info[kImageErrorKey] = loaded.error;
    deliverImage(id, std::nullopt, std::move(info), true);
    return;
  }
  std::optional<graphics::Image> degraded;
  Value degradedInfo;
  if (options.deliveryMode == ImageRequestDeliveryMode::Opportunistic) {
    // The small picture is made from the loaded one, so the file is decoded once. It is fitted
    // inside the reduced target even when the request asked to fill.
    const ImageTargetSize small = degradedTarget(targetSize);
    degraded = imageio::ImageResizer::resizedToFit(*loaded.image, static_cast<int>(small.width),
                                                   static_cast<int>(small.height));
    degradedInfo = info;
    degradedInfo[kImageResultIsDegradedKey] = true;
  }
  // The fast mode skips the asset's delay but delivers the same picture that loadImage made for
  // the other modes.
  const double delay =
      options.deliveryMode == ImageRequestDeliveryMode::FastFormat ? 0.0 : readyDelay(*asset);
  deliverInOrder(id, std::move(degraded), std::move(degradedInfo), std::move(loaded.image), std::move(info),
                 delay);
}

ImageRequestId ImageManager::requestImageDataForAsset(const std::shared_ptr<const Asset>& asset,
                                                      const ImageRequestOptions& options,
                                                      DataResultHandler handler) {
  const ImageRequestId id = beginRequest(Pending{nullptr, std::move(handler)});
  std::weak_ptr<ImageManager> weakSelf = weak_from_this();
  DispatchQueue::global().async([weakSelf, id, asset, options] {
    if (auto self = weakSelf.lock()) self->runDataRequest(id, asset, options);
  });
  return id;
}

void ImageManager::runDataRequest(ImageRequestId id, std::shared_ptr<const Asset> asset,
                                  ImageRequestOptions options) {
  Value info = infoFor(id, false);
  // The null check must come first, since consumeFailure is given the dereferenced asset. Both
  // cases give the same error, without delay.
  if (!asset || library_->consumeFailure(*asset)) {
    info[kImageErrorKey] = "the photo could not be delivered";
    deliverData(id, std::nullopt, {}, 1, std::move(info), 0);
    return;
  }
  if (asset->isCloudOnly()) info[kImageResultIsInCloudKey] = true;
  if (asset->isCloudOnly() && !options.networkAccessAllowed) {
    deliverData(id, std::nullopt, {}, 1, std::move(info), 0);
    return;
  }
  std::optional<std::vector<uint8_t>> data;
  std::string type;
  int orientation = 1;
  if (asset->content().file) {
    // The stored bytes are delivered unchanged. They are opened as an image just to learn the type
    // and orientation, and are discarded if that fails, so the caller gets an error instead of
    // data it cannot decode.
    data = FileUtils::readFile(*asset->content().file);
    const auto source = data ? imageio::ImageSource::createWithData(*data) : std::nullopt;
    if (source) {
      type = source->type();
      orientation = source->orientation();
    } else {
      data.reset();
    }
  } else if (auto png = imageio::ImageDestination::create(imageio::kTypePng)) {
    // A generated asset is encoded at its full pixel size, and the orientation stays 1, which is
    // EXIF for upright.
    png->addImage(flatImage(asset->pixelWidth(), asset->pixelHeight(), asset->content().fill));
    data = png->finalize();
    type = imageio::kTypePng;
  }
  if (!data) info[kImageErrorKey] = "the photo cannot be read";
  // Here the asset's delay applies even when reading failed, unlike the early exits above.
  deliverData(id, std::move(data), std::move(type), orientation, std::move(info), readyDelay(*asset));
}

}  // namespace plat::photos
