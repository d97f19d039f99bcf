#pragma once

// Balance's pass: the nine shifts (shadows, midtones, highlights of red,
// green and blue) turned on the CPU into a 256-entry lookup image, one output
// level per input level and channel, that the shader reads each channel
// through; uploaded only when it changed. The pass has no uniform block.

#include <array>
#include <memory>

#include "colortools/KPEraserProgramFilter.h"
#include "colortools/KPLookupTexture.h"
#include "core/oZImage.h"
#include "gpu/KPTexelAlignedInput.h"

class KPBalanceFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  using Tone = std::array<float, 256>;
  // The shifts of one channel for shadows, midtones and highlights.
  using Shifts = std::array<float, 3>;
  static constexpr std::array<const char*, 9> kKeys{"balanceSRed", "balanceSGreen", "balanceSBlue",
                                                    "balanceMRed", "balanceMGreen", "balanceMBlue",
                                                    "balanceHRed", "balanceHGreen", "balanceHBlue"};

  explicit KPBalanceFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  int selectionTextureIndex() const override { return 2; }
  std::string erasableShader() const override { return "balance_filter_fragment_shader"; }

  // A stored value 0..1 as a shift in levels, -50..50.
  static float shiftOf(float value);
  void initTones();
  // Reads the nine values and fills redBalance, greenBalance, blueBalance.
  void readBalances();
  void createLookupImage();

  const Tone& shadows() const { return shadows_; }
  const Tone& midtones() const { return midtones_; }
  const Tone& highlights() const { return highlights_; }
  Shifts redBalance{}, greenBalance{}, blueBalance{};
  const oZImage& lookupImage() const { return lookupImage_; }
  // How often the lookup has been uploaded (a test's counting hook).
  int lookupUploads() const { return glLookupImage_.uploads(); }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPBalanceFilter"; }

 private:
  // One channel's level after its three shifts; blue is clamped only at the end.
  int balancedLevel(int level, const Shifts& shifts, bool clampEachStep) const;

  Tone shadows_{}, midtones_{}, highlights_{};
  oZImage lookupImage_{256, 1};
  KPLookupTexture glLookupImage_;
};
