#pragma once

// Base of the two gradient fills: the store's ramp (gradientImage) laid over
// the layer, blended with the layer colour in one of the 18 modes at the
// gradient opacity; the layer's alpha stays, and where the eraser selection
// (texture 2) is opaque the layer stays.
//
// Values come from the pass's dictionary under the fill's prefix
// ("gradientL" or "gradientR" followed by "Alpha", "BlendMode", "Aspect",
// ...) when it carries them, else from the store; the aspect falls back to
// the input's width / height. The program is the compositor's blend text
// followed by the fill's template from src/shaders/stylise.glsl with
// BLEND_FUNC replaced, compiled at run time: only a change of mode rebuilds
// it. A mode outside 0..17 draws Normal (log line). Without a ramp the layer
// is drawn unchanged.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "colortools/KPColorToolFilter.h"

class KPGradientFillFilter : public KPColorToolFilter {
 public:
  bool isTypeProjected() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::optional<std::string> getShaderCode() const override;
  // Records the mode when it differs from the one last built.
  bool hasPipelineChanged() const override;

  // The dictionary's mode, else the store's, as given.
  int32_t currentBlendMode() const;
  // The mode drawn: the current one, Normal outside 0..17.
  int32_t drawnBlendMode() const;
  float opacity() const;
  float aspectFor(plat::Size inputSize) const;
  // The dictionary's pair under prefix + xSuffix and prefix + ySuffix when
  // both are numbers.
  std::optional<plat::Point> pairFor(const char* xSuffix, const char* ySuffix) const;
  std::optional<float> numberFor(const char* suffix) const;

 protected:
  KPGradientFillFilter(std::string prefix, std::string templateName, size_t blockLength,
                       std::shared_ptr<KPMetalContext> context);
  // Binds the store's ramp at texture 1 (the input when there is none) and
  // answers whether there was one.
  bool bindRamp(plat::gpu::RenderCommandEncoder& encoder, const KPFilterProjectorInput& input) const;

 private:
  std::string prefix_;
  std::string templateName_;
  mutable int32_t mLastBlendMode = 0;
};
