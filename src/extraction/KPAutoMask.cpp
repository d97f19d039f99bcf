/*
 * Turns a mask into the current layer's transparency, and scores into a three-level alpha channel.
 * The mask is projected onto a duplicate of the layer's image, whose alpha is read back, checked
 * and committed before the layer itself changes.
 */
#include "extraction/KPAutoMask.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "masks/oZMaskProjector.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Log.h"

namespace {

constexpr int kAlphaChannel = 8;

}  // namespace

bool KPAutoMask::applyMaskOnRect(const std::shared_ptr<KPMetalImage>& mask, const plat::Rect& rect) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !layer->image() || !mask) return false;
  const auto masked = layer->image()->createDuplicate();
  if (!masked) return false;
  // Alpha starts at zero, so pixels the projection does not reach end up transparent.
  masked->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, kAlphaChannel, false);
  oZMaskProjector().projectMaskOnTargetInsideRectIsNegativeIsReplace(mask, masked, rect, false, true);
  const auto pixels = masked->getPixelRepresentation();
  if (!pixels) return false;
  auto alpha = std::make_shared<oZImage8Bit>(pixels->size());
  alpha->copyFromChannel(*pixels, 3);
  const uint8_t* values = alpha->pixelBuffer();
  const size_t count = size_t(alpha->width()) * size_t(alpha->height());
  // A mask that would hide the whole layer is refused here, while only the duplicate has been
  // altered.
  if (std::all_of(values, values + count, [](uint8_t value) { return value == 0; })) {
    plat::logInfo("Automatic mask: the mask of layer {} keeps no pixel; the layer is left as it was",
                  layer->layerID());
    return false;
  }
  // The commit comes before the copy below, so a refusal leaves the layer's image untouched.
  if (!oZMaskTool::commitWholeLayerMask(std::move(alpha))) return false;

  layer->image()->copyImageWaitUntilCompleted(masked, true);
  layer->setThumbnailNeedsUpdate(true);
  layer->setShadowSourceModified(true);
  layer->drawCompletedOnLayer();
  oZMaskTool::maskModified();
  if (const auto dataUI = KPDataUIInterface::getDataUIInterface()) dataUI->setNeedsRender(true);
  return true;
}

std::shared_ptr<KPMaskSettings> KPAutoMask::maskSettings() {
  auto current = oZAppData::getAppData()->maskSettings();
  // The fallback is not stored: each call without current settings gives a fresh object.
  return current ? current : std::make_shared<KPMaskSettings>();
}

int KPAutoMask::byteThreshold(float score) {
  // The cast truncates: 0.5 gives 127.5 and so 127.
  return int(score * 255.0f);
}

int KPAutoMask::applyScoreTrimap(oZImage& target, const oZImage& scores, int low, int high) {
  // On a size mismatch nothing is written, and -1 stays distinct from a count of zero.
  if (target.width() != scores.width() || target.height() != scores.height()) return -1;
  int counted = 0;
  const size_t count = size_t(target.width()) * size_t(target.height());
  uint8_t* pixel = target.pixelArray();
  const uint8_t* score = scores.pixelArray();
  for (size_t i = 0; i < count; ++i, pixel += 4, score += 4) {
    const int s = score[0];
    // With low 50 and high 200, 49 gives 0, 50 and 199 give 128, and 200 gives 255.
    const uint8_t alpha = s < low ? 0 : s < high ? 128 : 255;
    pixel[3] = alpha;
    if (alpha != 0) ++counted;
  }
  target.forceDirty();
  return counted;
}
