/*
 * Collects the radial shadow's length, centre, opacity and direction and feeds them to two passes:
 * configureHelper sets up the helper filter, and composeCommandEncoderForInput binds the main
 * pass's block. Both read the same keys through the same functions, so the passes agree on the
 * rays. The gradient comes from the store at each draw.
 */
#include "effects/light/KPRadialShadowFilter.h"

#include "core/oZAppData.h"
#include "effects/light/KPRadialShadowHelperFilter.h"
#include "features/oZFeatureSettingsStore.h"

namespace {
oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}
}  // namespace

KPRadialShadowFilter::KPRadialShadowFilter(std::shared_ptr<KPMetalContext> context)
    : KPShadowEffectFilter(sizeof(KPRadialShadowUniforms), std::move(context)) {}

KPRadialShadowUniforms KPRadialShadowFilter::makeBlock(const Values& v) {
  // Value-initialised so that the two reserved floats are zero.
  KPRadialShadowUniforms block{};
  block.length = mainLength(v.length);
  block.center[0] = float(v.center.x);
  block.center[1] = float(v.center.y);
  block.opacity = v.opacity;
  // The sign must agree with the one the helper filter derives from its own spreadOut flag, or the
  // two passes would step in opposite directions.
  block.direction = v.spreadOut ? -1.0f : 1.0f;
  block.steps = steps(v.length, v.mustRender);
  return block;
}

// The dictionary's centre counts only if it is an array of exactly two numbers. Anything else,
// such as a missing key or three entries, falls back to the store's centre as a whole; the
// coordinates are never mixed from both sources.
plat::Point KPRadialShadowFilter::currentCenter() const {
  if (const auto params = getParams())
    if (const plat::Value* value = params->find("radialShadowCenter"))
      if (const auto* pair = value->getArray();
          pair && pair->size() == 2 && (*pair)[0].isNumber() && (*pair)[1].isNumber())
        return {(*pair)[0].asDouble(), (*pair)[1].asDouble()};
  return store().radialShadowCenter();
}

KPRadialShadowFilter::Values KPRadialShadowFilter::currentValues() const {
  // The order must follow the fields of Values, as this is positional initialisation. The spread
  // flag arrives as a number, and any nonzero value means outward.
  return {paramOrStore("radialShadowLenght"), currentCenter(), paramOrStore("radialShadowOpacity"),
          paramOrStore("radialShadowSpreadOut") != 0, mustRender()};
}

std::shared_ptr<KPImageFilter> KPRadialShadowFilter::makeHelper() const {
  return std::make_shared<KPRadialShadowHelperFilter>();
}

void KPRadialShadowFilter::configureHelper(KPImageFilter& helper) const {
  // Valid because makeHelper creates this type; the cast itself checks nothing.
  auto& shadowHelper = static_cast<KPRadialShadowHelperFilter&>(helper);
  shadowHelper.setCenter(currentCenter());
  shadowHelper.setLength(helperLengthPixels(paramOrStore("radialShadowLenght")));
  shadowHelper.setSpreadOut(paramOrStore("radialShadowSpreadOut") != 0);
}

void KPRadialShadowFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                         const KPFilterProjectorInput& input) {
  const KPRadialShadowUniforms block = makeBlock(currentValues());
  bindBlock(encoder, &block, sizeof(block));
  bindShadowTextures(encoder, input, store().radialShadowGradient().get());
}
