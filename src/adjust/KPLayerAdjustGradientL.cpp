/*
 * Draws a colour ramp into the layer image. Each update paints the stops into a one-row pixel
 * buffer, uploads it, publishes the stops and end points in the shared settings store, and then
 * runs the filter from a snapshot onto the layer image. The store is shared state, so it must be
 * filled before the filter runs.
 */
#include "adjust/KPLayerAdjustGradientL.h"

#include "adjust/KPAdjustRecord.h"
#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "effects/stylise/KPLinearGradientFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "uikit/KPLinearGradientMaker.h"

namespace {

std::vector<float> narrowed(const std::vector<double>& values) {
  return {values.begin(), values.end()};
}

}  // namespace

KPLayerAdjustGradientL::~KPLayerAdjustGradientL() = default;

void KPLayerAdjustGradientL::resetParams() {
  p1 = {0.5, 0.1};
  p2 = {0.5, 0.9};
  // Twelve numbers make three stops. The single entry in positions belongs to the middle one, so
  // the two outer stops have none.
  colors = {1, 0.5, 0, 1, 0.5, 0.35, 0, 1, 0, 0.3, 0, 1};
  positions = {0.5};
}

void KPLayerAdjustGradientL::readParams(const plat::Value& params) {
  // Missing lists become empty and missing points fall to the origin, not to the values
  // resetParams sets.
  colors = KPAdjustRecord::numbers(params, "gradientLColor", 0, 1, 4).value_or(std::vector<double>{});
  positions = KPAdjustRecord::numbers(params, "gradientLPosition", 0, 1).value_or(std::vector<double>{});
  p1 = {KPAdjustRecord::fraction(params, "gradientLPoint1X", 0),
        KPAdjustRecord::fraction(params, "gradientLPoint1Y", 0)};
  p2 = {KPAdjustRecord::fraction(params, "gradientLPoint2X", 0),
        KPAdjustRecord::fraction(params, "gradientLPoint2Y", 0)};
}

plat::Value KPLayerAdjustGradientL::getParams() const {
  return plat::Value::dictionary({{kTypeKey, type()},
                                  {"gradientLColor", KPAdjustRecord::array(colors)},
                                  {"gradientLPosition", KPAdjustRecord::array(positions)},
                                  {"gradientLPoint1X", float(p1.x)},
                                  {"gradientLPoint1Y", float(p1.y)},
                                  {"gradientLPoint2X", float(p2.x)},
                                  {"gradientLPoint2Y", float(p2.y)}});
}

// With the snapshot gone, the next update duplicates the layer image afresh.
void KPLayerAdjustGradientL::leaveEditMode() {
  mFilter.reset();
  mDummyInputImage.reset();
  mSnapshotSource.reset();
  oZAppData::getAppData()->featureSettings()->resetGradient();
}

// The ramp buffers are made when the group holds none; the snapshot at the
// first update of the edit (and for any other image), whatever the group
// held, so the pass always has the layer's own input.
void KPLayerAdjustGradientL::prepareStore(const std::shared_ptr<KPMetalImage>& image) {
  const auto store = oZAppData::getAppData()->featureSettings();
  // If either is missing both are replaced, so the row and the texture filled from it have the
  // same size.
  if (!store->gradientImage() || !store->gradientPixels()) {
    auto pixels = std::make_shared<oZImage>(kRampWidth, 1);
    pixels->setAlpha(255);
    store->setGradientPixels(pixels);
    store->setGradientImage(KPMetalImage::createWithSize({kRampWidth, 1}));
  }
  // The weak pointer does not keep the old image alive; once that image is gone, lock gives null,
  // which cannot match the non-null image the caller passes.
  if (mDummyInputImage && mSnapshotSource.lock() == image) return;
  store->setGradientBlendMode(0);
  // Must be copied before the filter first writes to the image, or the ramp would become part of
  // its own input.
  mDummyInputImage = image->createDuplicate();
  mSnapshotSource = image;
}

void KPLayerAdjustGradientL::doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& image) {
  if (!image) return;
  prepareStore(image);
  if (!mFilter) mFilter = KPFilterProjector::create<KPLinearGradientFilter>();
  // The identity placement fills the layer image exactly, whatever margins
  // the canvas keeps.
  mFilter->setApplying(true);
  const auto store = oZAppData::getAppData()->featureSettings();
  const auto stops = narrowed(colors);
  const auto at = narrowed(positions);
  KPLinearGradientMaker::paintGradientOnForColorsAtPositions(*store->gradientPixels(), stops, at);
  // The upload has to follow the painting, otherwise the texture would still hold the previous
  // ramp.
  store->gradientImage()->updateTexture(*store->gradientPixels());
  // The store gets its own copies, so later edits of colors and positions reach it only through
  // another update.
  store->setGradientColors(std::make_shared<std::vector<float>>(stops));
  store->setGradientPositions(std::make_shared<std::vector<float>>(at));
  store->setGradientPoint1(p1);
  store->setGradientPoint2(p2);
  oZBlendInfo identity = oZBlendInfoMakeDefault();
  identity.blendMode = 0;
  identity.alpha = 1;
  // Source and target are different images, so the filter does not read what it is writing.
  mFilter->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
      mDummyInputImage, identity, image->size(), image->size(), {0, 0}, 1, image);
}
