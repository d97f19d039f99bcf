/*
 * Fills the radial gradient's uniform block and binds it beside the ramp for the render pass.
 * Centre, size and angle come from the filter's own parameters when given, otherwise from the
 * feature store. The block is built first, then the result of binding the ramp decides whether its
 * alpha stands.
 */
#include "effects/stylise/KPRadialGradientFilter.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"

KPRadialGradientFilter::KPRadialGradientFilter(std::shared_ptr<KPMetalContext> context)
    : KPGradientFillFilter("gradientR", "radial_gradient_template", sizeof(RadialGradientFilterFSUniform),
                           std::move(context)) {}

RadialGradientFilterFSUniform KPRadialGradientFilter::makeBlock(plat::Size inputSize) const {
  const auto store = oZAppData::getAppData()->featureSettings();
  const plat::Point center = pairFor("CenterX", "CenterY").value_or(store->gradientEllipseCenter());
  const plat::Size storedSize = store->gradientEllipseSize();
  const plat::Point size =
      pairFor("SizeX", "SizeY").value_or(plat::Point{storedSize.width, storedSize.height});
  RadialGradientFilterFSUniform block{};
  block.ellipseOrigin[0] = float(center.x);
  block.ellipseOrigin[1] = float(center.y);
  // Zero and negative sides are raised as well: a size of -0.2 by 0.3 goes out as 0.0001 by 0.3.
  block.ellipseSize[0] = std::max(float(size.x), kMinimumSide);
  block.ellipseSize[1] = std::max(float(size.y), kMinimumSide);
  block.ellipseAngle = -numberFor("Angle").value_or(store->gradientEllipseAngle());
  block.aspect = aspectFor(inputSize);
  block.gradientAlpha = opacity();
  return block;
}

void KPRadialGradientFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                           const KPFilterProjectorInput& input) {
  RadialGradientFilterFSUniform block = makeBlock(input.inputImage->size());
  // Without a ramp the block is still bound, with alpha 0 in place of the opacity.
  if (!bindRamp(encoder, input)) block.gradientAlpha = 0;
  bindBlock(encoder, &block, sizeof(block));
}
