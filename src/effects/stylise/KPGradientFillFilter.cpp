/*
 * Holds what the gradient fills share: reading values from the dictionary or the store, assembling
 * the shader source for the blend mode, and telling when a new mode calls for a new program. The
 * derived fill supplies the key prefix, template name and block length, and calls bindRamp while
 * encoding. Source and change test both use drawnBlendMode, so they agree on the mode.
 */
#include "effects/stylise/KPGradientFillFilter.h"

#include "adjust/KPAdjustSnippets.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {
constexpr const char* kTemplateFile = "stylise";
}  // namespace

KPGradientFillFilter::KPGradientFillFilter(std::string prefix, std::string templateName, size_t blockLength,
                                           std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(blockLength, std::move(context)),
      prefix_(std::move(prefix)),
      templateName_(std::move(templateName)) {}

std::optional<float> KPGradientFillFilter::numberFor(const char* suffix) const {
  return paramValue(prefix_ + suffix);
}

std::optional<plat::Point> KPGradientFillFilter::pairFor(const char* xSuffix, const char* ySuffix) const {
  const auto x = numberFor(xSuffix);
  const auto y = numberFor(ySuffix);
  // Half a pair counts as none, so a point never mixes a coordinate from the dictionary with one
  // from the store.
  if (!x || !y) return std::nullopt;
  return plat::Point{*x, *y};
}

int32_t KPGradientFillFilter::currentBlendMode() const {
  // The cast drops the fraction: 3.7 selects mode 3.
  if (const auto mode = numberFor("BlendMode")) return int32_t(*mode);
  return oZAppData::getAppData()->featureSettings()->gradientBlendMode();
}

int32_t KPGradientFillFilter::drawnBlendMode() const {
  const int32_t mode = currentBlendMode();
  // Keeps the mode a valid argument for functionName: 17 stays 17, while 18 and -1 become 0.
  return mode >= 0 && mode < KPBlendFunctionLibrary::kModeCount ? mode : 0;
}

float KPGradientFillFilter::opacity() const {
  return numberFor("Alpha").value_or(oZAppData::getAppData()->featureSettings()->gradientOpacity());
}

float KPGradientFillFilter::aspectFor(plat::Size inputSize) const {
  if (const auto aspect = numberFor("Aspect")) return *aspect;
  // An input of 400 x 200 gives 2; a height of zero gives 1 instead of a division by zero.
  return inputSize.height > 0 ? float(inputSize.width / inputSize.height) : 1.0f;
}

std::optional<std::string> KPGradientFillFilter::getShaderCode() const {
  if (drawnBlendMode() != currentBlendMode())
    plat::logError("{}: blend mode {} is not one of the 18; drawn as Normal", passName(), currentBlendMode());
  std::string fragment = KPAdjustSnippets::definitionNamed("gradient_fragment_head", kTemplateFile) + "\n" +
                         KPAdjustSnippets::definitionNamed(templateName_, kTemplateFile);
  // Replaced in the fragment alone, before the parts are joined, so the blend library's own text
  // is not touched.
  kpcompositor::replaceAll(fragment, "BLEND_FUNC", KPBlendFunctionLibrary::functionName(drawnBlendMode()));
  // The blend functions come first because the fragment calls one of them by name and needs it
  // declared above.
  return KPBlendFunctionLibrary::text() + "\n//! vertex " + getVertexShader() + "\n" +
         KPAdjustSnippets::definitionNamed("gradient_vertex_template", kTemplateFile) + "\n//! fragment " +
         getFragmentShader() + "\n" + fragment;
}

bool KPGradientFillFilter::hasPipelineChanged() const {
  const int32_t mode = drawnBlendMode();
  if (mode == mLastBlendMode) return false;
  // Asking changes the answer: a second call with the same mode returns false, so a caller must
  // act on the first true. Going from mode 18 to 40 reports nothing, as both are drawn as 0.
  mLastBlendMode = mode;
  return true;
}

bool KPGradientFillFilter::bindRamp(plat::gpu::RenderCommandEncoder& encoder,
                                    const KPFilterProjectorInput& input) const {
  const auto ramp = oZAppData::getAppData()->featureSettings()->gradientImage();
  // Until the panel has made the ramp (it does as it loads) the layer shows
  // unchanged.
  const bool hasRamp = ramp && ramp->texture();
  // Texture 1 is bound in either case; the result tells the caller whether it really is a ramp.
  encoder.setFragmentTexture(hasRamp ? ramp->texture() : input.inputImage->texture(), 1);
  return hasRamp;
}
