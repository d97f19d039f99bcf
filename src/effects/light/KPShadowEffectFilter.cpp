/*
 * Prepares the inputs of a shadow main pass: length and step numbers, a smeared helper image, and
 * a gradient ramp texture. The helper is encoded first, and bindShadowTextures then hands its
 * result to the main pass. Subclasses supply the helper and its settings.
 */
#include "effects/light/KPShadowEffectFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPImageFilter.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Invariant.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/KPGradient.h"

namespace {
constexpr float kFinalStepsPerLength = 120;
constexpr float kFinalStepsBase = 40;
}  // namespace

KPShadowEffectFilter::KPShadowEffectFilter(size_t blockLength, std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(blockLength, std::move(context)) {}

KPShadowEffectFilter::~KPShadowEffectFilter() = default;

// The bias keeps the result above 0 at length 0; length 0.5 gives 0.501 x 0.45, about 0.225, and
// the cap is 0.45.
float KPShadowEffectFilter::mainLength(float length) {
  return std::min(length + kLengthBias, 1.0f) * kMainLengthScale;
}

float KPShadowEffectFilter::helperLengthPixels(float length) {
  return (length + kLengthBias) * kHelperPixelsPerLength;
}

// For example, 40 pixels on a 2000 x 1000 input give 0.02; an empty input gives 0 instead of
// dividing by zero.
float KPShadowEffectFilter::helperLength(float lengthPixels, float width, float height) {
  const float longer = std::max(width, height);
  return longer > 0 ? std::min(lengthPixels / longer, 1.0f) : 0.0f;
}

// Each length up to 1 gives 160 final steps, and 1.5 gives 220.
int32_t KPShadowEffectFilter::steps(float length, bool mustRender) {
  if (!mustRender) return kDragSteps;
  return int32_t(std::trunc(std::max(length, 1.0f) * kFinalStepsPerLength + kFinalStepsBase));
}

bool KPShadowEffectFilter::mustRender() const {
  if (const auto value = paramValue("mustRender")) return *value != 0;
  return oZAppData::getAppData()->featureSettings()->finalChange();
}

void KPShadowEffectFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput& input) {
  if (!input.inputImage) return;
  if (!helper_) {
    prerenderedShadowImage_ =
        KPMetalImage::createWithSizeAndUsage(input.inputImage->size(), KPMetalImage::kReadWriteRenderUsage);
    helper_ = makeHelper();
  }
  // Repeated for each input, as the helper itself is reused while the settings may change.
  configureHelper(*helper_);
  helper_->filterImageOnTargetCommandBuffer(input.inputImage, prerenderedShadowImage_, commandBuffer);
}

void KPShadowEffectFilter::bindShadowTextures(plat::gpu::RenderCommandEncoder& encoder,
                                              const KPFilterProjectorInput& input,
                                              const KPGradient* gradient) {
  if (gradient) {
    gradient->createGradientImageWithImage(gradientPixels_);
  } else {
    plat::reportInvariant(passName(), "no shadow gradient in the store; the ramp stays as it was");
  }
  // The ramp is repainted in place, so it is marked dirty to have the existing texture refreshed.
  gradientPixels_.forceDirty();
  if (!gradientImage_)
    gradientImage_ = KPMetalImage::createWithImage(gradientPixels_);
  else
    gradientImage_->updateTexture(gradientPixels_);
  // Without a helper image, the unsmeared input stands in.
  const auto& shadow = prerenderedShadowImage_ ? prerenderedShadowImage_ : input.inputImage;
  if (shadow) encoder.setFragmentTexture(shadow->texture(), 1);
  if (gradientImage_) encoder.setFragmentTexture(gradientImage_->texture(), 2);
}
