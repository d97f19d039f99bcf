#include "io/export/oZPSDStackPixels.h"

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPImageTransformer.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"

namespace {

std::shared_ptr<oZImage> readBack(const std::shared_ptr<KPMetalImage>& image, const char* what) {
  auto pixels = image && image->texture() ? image->getPixelRepresentation() : nullptr;
  if (!pixels || pixels->isEmpty()) plat::logError("The PSD {} could not be read back from the GPU", what);
  return pixels;
}

}  // namespace

oZPSDStackPixels::oZPSDStackPixels() = default;
oZPSDStackPixels::~oZPSDStackPixels() = default;

std::shared_ptr<oZImage> oZPSDStackPixels::layerPixels(KPLayerStack& stack, int index, plat::Size size) {
  const auto layer = stack.layerAtIndex(index);
  if (!layer || !layer->image() || !layer->image()->texture()) {
    plat::logError("Layer {} of the stack has no image to write into the PSD file", index);
    return nullptr;
  }
  if (!transformer_) transformer_ = std::make_unique<KPImageTransformer>();
  const auto target = KPMetalImage::createWithSize(size);
  // The uncovered canvas must read as transparent white.
  transformer_->setClearColorWithRedGreenBlueAlpha(1, 1, 1, 0);
  transformer_->transformImageWithInfoOnTarget(layer->image(), layer->blendInfo(), target);
  return readBack(target, "layer");
}

std::shared_ptr<oZImage> oZPSDStackPixels::compositePixels(KPLayerStack& stack, bool preview) {
  const auto flattened =
      preview ? stack.getFlattenImageOfSizeIsBlackBackground(kPreviewSide, false) : stack.getFlattenImage();
  return readBack(flattened, "composite");
}
