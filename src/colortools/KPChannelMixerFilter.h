#pragma once

// Channel mixer's pass: each output channel a weighted sum of the input
// channels, or their grey. Every value comes from the store; the view's
// dictionaries only pace the renders.

#include <array>
#include <cstddef>
#include <cstdint>

#include "colortools/KPEraserProgramFilter.h"
#include "gpu/KPTexelAlignedInput.h"

struct ChannelMixerFilterFSUniform {
  // Red, green, blue into output red, then into green, then into blue.
  float weights[9];
  uint8_t grey;
  uint8_t unused[3];
};
static_assert(sizeof(ChannelMixerFilterFSUniform) == 40);
static_assert(offsetof(ChannelMixerFilterFSUniform, grey) == 36);

class KPChannelMixerFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  // The store's weights in the block's order.
  static constexpr std::array<const char*, 9> kKeys{
      "channelMixerRedWeightRed",   "channelMixerGreenWeightRed",   "channelMixerBlueWeightRed",
      "channelMixerRedWeightGreen", "channelMixerGreenWeightGreen", "channelMixerBlueWeightGreen",
      "channelMixerRedWeightBlue",  "channelMixerGreenWeightBlue",  "channelMixerBlueWeightBlue"};

  explicit KPChannelMixerFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPEraserProgramFilter(sizeof(ChannelMixerFilterFSUniform), std::move(context)) {}

  int selectionTextureIndex() const override { return 1; }
  std::string erasableShader() const override { return "channel_mixer_filter_fragment_shader"; }

  // A stored value 0..1 as a weight, -2..2.
  static float weightOf(float value);
  ChannelMixerFilterFSUniform makeBlock() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPChannelMixerFilter"; }
};
