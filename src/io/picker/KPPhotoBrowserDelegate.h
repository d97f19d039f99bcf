#pragma once

// What the image picker reports: a picked photo-library asset, image or
// mask-library item, and its own cancellation.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class KPPhotoBrowserDelegate {
 public:
  virtual ~KPPhotoBrowserDelegate() = default;
  // `assetIdentifier` names the photo-library asset; `fixedSize` is the
  // size a picked photo must have, when one is fixed.
  virtual void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                          const plat::Rect& cropRect,
                                                          std::optional<plat::Size> fixedSize) = 0;
  virtual void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                          const plat::Rect& cropRect,
                                                          std::optional<plat::Size> fixedSize) = 0;
  virtual void photoBrowserMaskAtIndex(int32_t index) = 0;
  virtual void photoBrowserCancelled() = 0;
  virtual void photoBrowserWillCancel() = 0;
};
