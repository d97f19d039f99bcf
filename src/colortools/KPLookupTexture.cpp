/*
 * Compares a table with a kept copy of the last uploaded bytes to decide between reusing,
 * refilling and recreating the texture.
 */
#include "colortools/KPLookupTexture.h"

#include <algorithm>

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"

const std::shared_ptr<KPMetalImage>& KPLookupTexture::texture(const oZImage& table) {
  const auto* first = table.pixelArray();
  const size_t length = size_t(table.width()) * size_t(table.height()) * 4;
  // After a failed creation image_ is null, so the next call tries again even with unchanged
  // bytes.
  const bool sameSize = image_ && image_->size() == plat::Size{double(table.width()), double(table.height())};
  if (sameSize && std::equal(first, first + length, uploaded_.begin(), uploaded_.end())) return image_;
  if (sameSize) {
    image_->updateTexture(table);
  } else {
    image_ = KPMetalImage::createWithImage(table);
  }
  uploaded_.assign(first, first + length);
  ++uploads_;
  return image_;
}
