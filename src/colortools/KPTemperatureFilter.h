#pragma once

// Temperature's pass: the two slider values mixed on the CPU into one target
// colour (middle white with cool or warm by the temperature, with green or
// magenta by the tint), handed to the shader as integer hue, saturation and
// lightness over 255 with one strength.

#include <array>
#include <cstddef>

#include "colortools/KPEraserProgramFilter.h"
#include "core/oZColorFunctions.h"
#include "gpu/KPTexelAlignedInput.h"

struct TemperatureFilterFSUniform {
  float strength;
  float unused0[3];
  float hue;
  float saturation;
  float lightness;
  float unused1;
};
static_assert(sizeof(TemperatureFilterFSUniform) == 32);
static_assert(offsetof(TemperatureFilterFSUniform, hue) == 16);
static_assert(offsetof(TemperatureFilterFSUniform, lightness) == 24);

class KPTemperatureFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  using Colour = std::array<int, 3>;
  static constexpr Colour kMiddle{255, 255, 255};
  static constexpr Colour kCool{0, 128, 255};
  static constexpr Colour kWarm{255, 64, 0};
  static constexpr Colour kGreen{0, 255, 0};
  static constexpr Colour kMagenta{255, 0, 128};

  explicit KPTemperatureFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPEraserProgramFilter(sizeof(TemperatureFilterFSUniform), std::move(context)) {}

  int selectionTextureIndex() const override { return 2; }
  std::string erasableShader() const override { return "temperature_filter_fragment_shader"; }

  // The target colour of temperature t and tint n (each 0..1).
  static oZRGBAColor targetColor(float t, float n);
  static TemperatureFilterFSUniform blockFor(float t, float n);
  TemperatureFilterFSUniform makeBlock() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPTemperatureFilter"; }
};
