/*
 * Prepares what the colour range shader reads on each render: a hue lookup, a small uniform block
 * and a blurred copy of the input. The store's values go into the lookup image first, and the
 * block is then decoded from that image, so both carry the same rounding. The blurred copy is made
 * on the first call that has an input and kept in mBlurImage for the filter's life.
 */
#include "colortools/KPColorRangeFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMTLCopyFilter.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPColorRangeFilter::KPColorRangeFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(ColorRangeFilterFSUniform), std::move(context)),
      mBlurTool(std::make_unique<KPBlurTool>()) {
  // The blur must follow the reducing copy on the same command buffer.
  mBlurTool->setUseCIFilter(false);
}

KPColorRangeFilter::~KPColorRangeFilter() = default;

KPColorRangeFilter::Values KPColorRangeFilter::storeValues() {
  const auto store = oZAppData::getAppData()->featureSettings();
  return {store->selectiveColorAngle(),      store->selectiveColorRange(),     store->selectiveColorHue(),
          store->selectiveColorSaturation(), store->selectiveColorIntensity(), store->selectiveColorInvert()};
}

// Distance runs round a ring of 255 steps, so entries 0 and 255 are the same hue. With angle 0 and
// range 0.25, half is 32; entries 8 and 247 both lie 8 away and get 1 - 0.25^1.5 = 0.875, byte
// 223, or 31 when inverted. A range of 0 makes half 0: the comparison fails for every entry, which
// also avoids the division.
colortoolmath::Lookup KPColorRangeFilter::lookupFor(const Values& v) {
  colortoolmath::Lookup lookup{};
  const double c = std::clamp(v.angle * 255, 0.0, 255.0);
  const double half = v.range * 128;
  for (size_t i = 0; i < 256; ++i) {
    double d = std::abs(c - double(i));
    d = std::min(d, 255 - d);
    const double w = d < half ? 1 - std::pow(d / half, 1.5) : 0;
    // Truncation makes a setting of 0.5 byte 127, which changeOf reads as exactly 0; rounding to
    // 128 would leave a slight change. The settings must lie in 0..1 or the bytes wrap.
    lookup[i] = {uint8_t(int(v.saturation * 255)), uint8_t(int(v.hue * 255)), uint8_t(int(v.intensity * 255)),
                 uint8_t(int((v.invert ? 1 - w : w) * 255))};
  }
  return lookup;
}

void KPColorRangeFilter::createLookupTable() {
  const auto lookup = lookupFor(storeValues());
  for (int i = 0; i < 256; ++i) std::copy_n(lookup[size_t(i)].begin(), 4, mLookupImage.getPixelY(i, 0));
  mLookupImage.forceDirty();
}

// Entry 0 stands for all, since lookupFor writes the same change bytes everywhere. Byte 1 is the
// hue and byte 0 the saturation, hence the crossed order.
ColorRangeFilterFSUniform KPColorRangeFilter::makeBlock() const {
  const uint8_t* changes = mLookupImage.getPixelY(0, 0);
  return {0.5f * colortoolmath::changeOf(changes[1]), colortoolmath::changeOf(changes[0]),
          colortoolmath::changeOf(changes[2]), 0};
}

void KPColorRangeFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  if (mBlurImage || !input.inputImage) return;
  ++blurBuilds_;
  const plat::Size size =
      oZUtility::getMaxSizeForMaxDimArbitrarySize(kReducedMaxDim, input.inputImage->size());
  mBlurImage = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  const auto reduced = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  if (!mCopyFilter) mCopyFilter = std::make_unique<KPMTLCopyFilter>(metalContext());
  // The copy is encoded before the blur, which reads its result.
  mCopyFilter->filterImageOnTargetCommandBuffer(input.inputImage, reduced, commandBuffer);
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(reduced, kBlurRadius, mBlurImage, commandBuffer);
}

void KPColorRangeFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                       const KPFilterProjectorInput& input) {
  // Must come before makeBlock, which reads the lookup image.
  createLookupTable();
  const ColorRangeFilterFSUniform block = makeBlock();
  bindBlock(encoder, &block, sizeof(block));
  if (const auto& lookup = mLookupTexture.texture(mLookupImage))
    encoder.setFragmentTexture(lookup->texture(), 2);
  // Without a blurred copy the input itself fills the slot.
  encoder.setFragmentTexture((mBlurImage ? mBlurImage : input.inputImage)->texture(), 3);
}
