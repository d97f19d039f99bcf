#pragma once

// How a source of the image picker reports to the picker, always on the main thread.

#include <memory>

#include "platform/graphics/Image.h"

namespace plat::photos {
class Asset;
}
class KPPhotoSourceViewController;

class KPPhotoSourceDelegate {
 public:
  virtual ~KPPhotoSourceDelegate() = default;
  // Whether the picker's accept button can deliver something of the source now.
  virtual void photoSourcePhotoAvailable(KPPhotoSourceViewController& source, bool available) = 0;
  // An image to crop before it is delivered.
  virtual void photoSourcePhotoSelected(KPPhotoSourceViewController& source,
                                        const plat::graphics::Image& image) = 0;
  // A library photo, whose picture the picker fetches and offers for cropping.
  virtual void photoSourceAssetSelected(KPPhotoSourceViewController& source,
                                        const std::shared_ptr<const plat::photos::Asset>& asset) = 0;
};
