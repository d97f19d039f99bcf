/*
 * Refreshes a layer image from a small table that the derived kind computes. The CPU image and its
 * texture are made on the first refresh and reused afterwards; each refresh rewrites the pixels,
 * uploads them and then copies them across.
 */
#include "adjust/KPLayerAdjustLookup.h"

#include "core/oZImage.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

namespace {
// Red, green and blue in the copy pass's channel bits (alpha is 8).
constexpr int kColourChannels = 7;
}  // namespace

// Defined here, where oZImage is complete: the header only declares it, and the unique_ptr member
// needs the full type to delete it.
KPLayerAdjustLookup::KPLayerAdjustLookup() = default;
KPLayerAdjustLookup::~KPLayerAdjustLookup() = default;

void KPLayerAdjustLookup::fillParamsInto(const std::shared_ptr<KPMetalImage>& image) {
  fillParamsIntoLookup(image);
}

void KPLayerAdjustLookup::fillParamsIntoLookup(const std::shared_ptr<KPMetalImage>& image) {
  if (!mLooupImage) {
    const auto size = lookupImageSize();
    mLooupImage = std::make_unique<oZImage>(int(size.width), int(size.height));
    mLookupTexture = KPMetalImage::createWithImage(*mLooupImage);
  }
  fillLookupImage(*mLooupImage);
  if (!mLookupTexture || !image) {
    plat::logError("Adjustment kind {}: no lookup texture or no layer image to refresh", type());
    return;
  }
  // The upload must come before the copy, or the layer image would receive the previous table.
  mLookupTexture->updateTexture(*mLooupImage);
  image->copyChannelsChannelsWaitUntilCompleted(mLookupTexture, kColourChannels, true);
}

// The image must be at least firstColumn + 256 wide. The entry is computed once per column and
// repeated down the rows.
void KPLayerAdjustLookup::fillColumns(oZImage& image, const std::function<Entry(int)>& entry,
                                      int firstColumn) {
  for (int j = 0; j < 256; ++j) {
    const Entry value = entry(j);
    for (int y = 0; y < image.height(); ++y) {
      uint8_t* pixel = image.getPixelY(firstColumn + j, y);
      pixel[0] = value[0];
      pixel[1] = value[1];
      pixel[2] = value[2];
      pixel[3] = 255;
    }
  }
  image.forceDirty();
}
