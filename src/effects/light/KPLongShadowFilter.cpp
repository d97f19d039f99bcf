/*
 * Turns the long shadow's length, turns and opacity into the main pass's uniform block, and into
 * the angle and pixel length its helper pass needs. Both passes take their angle from shadowAngle,
 * so they step along the same line. Length, angle and opacity go through paramOrStore, while the
 * gradient is read from the store at each draw.
 */
#include "effects/light/KPLongShadowFilter.h"

#include <numbers>

#include "core/oZAppData.h"
#include "effects/light/KPLongShadowHelperFilter.h"
#include "features/oZFeatureSettingsStore.h"

KPLongShadowFilter::KPLongShadowFilter(std::shared_ptr<KPMetalContext> context)
    : KPShadowEffectFilter(sizeof(KPLongShadowUniforms), std::move(context)) {}

// The added half turn reverses the arrow: 0.25 turns gives pi/2 + pi = 3 pi/2. The result is not
// wrapped, so 0.75 turns gives 5 pi/2.
float KPLongShadowFilter::shadowAngle(float turns) {
  return 2 * std::numbers::pi_v<float> * turns + std::numbers::pi_v<float>;
}

KPLongShadowUniforms KPLongShadowFilter::makeBlock(float length, float turns, float opacity, bool render) {
  // The step count is worked out from the raw length, not from the value mainLength returns.
  return {mainLength(length), shadowAngle(turns), opacity, steps(length, render)};
}

KPLongShadowUniforms KPLongShadowFilter::currentBlock() const {
  return makeBlock(paramOrStore("longShadowLenght"), paramOrStore("longShadowAngle"),
                   paramOrStore("longShadowOpacity"), mustRender());
}

std::shared_ptr<KPLongShadowHelperFilter> KPLongShadowFilter::longShadowHelper() const {
  // The unchecked cast holds because makeHelper creates this very type; change the two together,
  // and configureHelper with them.
  return std::static_pointer_cast<KPLongShadowHelperFilter>(helper());
}

std::shared_ptr<KPImageFilter> KPLongShadowFilter::makeHelper() const {
  return std::make_shared<KPLongShadowHelperFilter>();
}

void KPLongShadowFilter::configureHelper(KPImageFilter& helper) const {
  auto& shadowHelper = static_cast<KPLongShadowHelperFilter&>(helper);
  shadowHelper.setAngle(shadowAngle(paramOrStore("longShadowAngle")));
  shadowHelper.setLength(helperLengthPixels(paramOrStore("longShadowLenght")));
}

void KPLongShadowFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                       const KPFilterProjectorInput& input) {
  const KPLongShadowUniforms block = currentBlock();
  bindBlock(encoder, &block, sizeof(block));
  bindShadowTextures(encoder, input, oZAppData::getAppData()->featureSettings()->longShadowGradient().get());
}
