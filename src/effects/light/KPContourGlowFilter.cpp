/*
 * Builds a distance field from the input's mask and draws the layer with it, a colour ramp and a
 * block of band settings. The first run with an input image and a device encodes the seed pass and
 * the distance transform; after that the field is reused while the values are read again for each
 * draw. A derived effect differs through the group and the invert flag it hands to the
 * constructor.
 */
#include "effects/light/KPContourGlowFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPRGBA2RChannel.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/DistanceTransform.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/KPLinearGradientMaker.h"

namespace gpu = plat::gpu;

// The group is held by reference and must outlive the filter; the two shared groups are function
// statics, so they do.
KPContourGlowFilter::KPContourGlowFilter(const KPContourGlowGroup& group, bool invertMask,
                                         std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(ContourGlowFSBuffer), std::move(context)),
      group_(group),
      invertMask_(invertMask) {}

KPContourGlowFilter::~KPContourGlowFilter() = default;

// Each value falls back to the store by itself, so a dictionary may give only some of them. The
// keys, the group's store keys and the members of Values are matched by position and must keep the
// same order.
KPContourGlowFilter::Values KPContourGlowFilter::values() const {
  std::array<float, 5> read{};
  for (size_t i = 0; i < read.size(); ++i) {
    const auto given = paramValue(kKeys[i]);
    read[i] = given ? *given : storeValue(group_.storeKeys[i]);
  }
  return {read[0], read[1], read[2], read[3], read[4]};
}

// The band limits are fractions: margin 0.5 and thickness 0.5 give a start of 0.05001 and an end
// of 0.25. The small addend keeps the start above zero when the margin is 0.
ContourGlowFSBuffer KPContourGlowFilter::makeBlock(const Values& v, plat::Size fieldSize) {
  ContourGlowFSBuffer block{};
  // The length is in field pixels: a 300 x 400 field gives 500.
  block.diagonal = oZUtility::distanceOfPointFromPoint({0, 0}, {fieldSize.width, fieldSize.height});
  block.bandStart = float(double(v.margin) * 0.1 + 0.00001);
  block.bandEnd = float(double(v.margin) * 0.1 + double(v.thickness) * 0.4);
  block.colourA[0] = float(100.0 / 255.0);
  block.colourA[1] = 1.0f;
  block.colourA[2] = float(250.0 / 255.0);
  block.colourB[0] = float(174.0 / 255.0);
  block.colourB[1] = float(76.0 / 255.0);
  block.colourB[2] = float(235.0 / 255.0);
  // The cap keeps the limit below 1 at fade 0, where it would otherwise be exactly 1.
  block.fadeLimit = float(std::min(1.0 - double(v.fade), 0.9999));
  block.fill = v.fill;
  // The cast drops the fraction: a count of 0 gives 1 line, 0.5 gives 10 (from 10.5) and 1 gives
  // 20.
  block.lineCount = int32_t(double(v.count) * 19.0 + 1.0);
  return block;
}

std::shared_ptr<KPMetalImage> KPContourGlowFilter::rampImage() {
  const auto& store = *oZAppData::getAppData()->featureSettings();
  // The store is asked on every call, so a ramp it gains later takes over from the one painted
  // here.
  if (auto ramp = group_.gradientImage(store)) return ramp;
  if (!paintedRamp_) {
    // Missing colours or positions are handed to the painter as empty spans. The painted ramp is
    // kept, so this runs once per filter.
    const auto colors = group_.colors(store);
    const auto positions = group_.positions(store);
    oZImage ramp(kRampWidth, 1);
    KPLinearGradientMaker::paintGradientOnForColorsAtPositions(
        ramp, colors ? std::span<const float>(*colors) : std::span<const float>(),
        positions ? std::span<const float>(*positions) : std::span<const float>());
    paintedRamp_ = KPMetalImage::createWithImage(ramp);
  }
  return paintedRamp_;
}

void KPContourGlowFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  // The target doubles as the "already built" mark. Without an image or a device nothing is
  // created, and the next run tries again.
  if (mDistanceFieldTarget || !input.inputImage || !metalContext()->device()) return;
  mDistanceTransformer = std::make_unique<gpu::DistanceTransform>(metalContext()->device());
  mRGB3SingleChannel = std::make_unique<KPRGBA2RChannel>();
  mRGB3SingleChannel->setInvert(invertMask_);
  const plat::Size size = input.inputImage->size();
  mDistanceFieldInput = KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
      size, gpu::PixelFormat::R16Float, gpu::TextureUsage::ShaderRead | gpu::TextureUsage::RenderTarget);
  // Unlike the seed texture, which is only rendered to and read, the field also gets shader-write
  // usage.
  mDistanceFieldTarget = KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
      size, gpu::PixelFormat::R16Float,
      gpu::TextureUsage::ShaderRead | gpu::TextureUsage::ShaderWrite | gpu::TextureUsage::RenderTarget);
  // The seeds must be encoded before the transform, which reads them from mDistanceFieldInput in
  // the same command buffer.
  mRGB3SingleChannel->renderWithRgbaTextureSingleChannelTargetCommandBuffer(
      input.inputImage, mDistanceFieldInput, commandBuffer);
  if (!mDistanceTransformer->encode(commandBuffer, mDistanceFieldInput->texture(),
                                    mDistanceFieldTarget->texture()))
    plat::logError("{}: the distance field of a {} x {} mask was not encoded", passName(), size.width,
                   size.height);
}

void KPContourGlowFilter::composeCommandEncoderForInput(gpu::RenderCommandEncoder& encoder,
                                                        const KPFilterProjectorInput& input) {
  // Until a field exists the input takes its place, which also gives makeBlock() a size for the
  // diagonal.
  const auto field = mDistanceFieldTarget ? mDistanceFieldTarget : input.inputImage;
  const ContourGlowFSBuffer block = makeBlock(values(), field->size());
  bindBlock(encoder, &block, sizeof(block));
  encoder.setFragmentTexture(field->texture(), 1);
  encoder.setFragmentTexture(rampImage()->texture(), 2);
}
