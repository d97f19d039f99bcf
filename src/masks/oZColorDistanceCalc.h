#pragma once

// Marks, at working resolution, the pixels of an image whose colour lies
// within a threshold of any of five seed colours: 1 in the pass's channel
// (red for channel 0, blue otherwise) and alpha 1 everywhere, 0 elsewhere.
// Synchronous, so the CPU may read the marking as soon as it returns.

#include <array>
#include <cstddef>
#include <memory>

#include "core/oZColorFunctions.h"
#include "masks/oZSelectionQuadPass.h"

class KPMetalImage;

// Fragment buffer 0 of "color_dist_calc_fragment_shader_*".
struct oZColorDistanceUniforms {
  std::array<float, 4> seedColors[5];
  float threshold;
  float padding[3];
};
static_assert(sizeof(oZColorDistanceUniforms) == 96);
static_assert(offsetof(oZColorDistanceUniforms, seedColors) == 0);
static_assert(offsetof(oZColorDistanceUniforms, threshold) == 80);

class oZColorDistanceCalc {
 public:
  static constexpr int kDefaultChannel = 2;

  oZColorDistanceCalc() : oZColorDistanceCalc(kDefaultChannel) {}
  explicit oZColorDistanceCalc(int channel);

  // Five seed colours (R, G, B, A bytes); the threshold on 0..1 per unit of
  // colour distance.
  void measureColorDistanceOfPixelsForSeedColorsAndThresholdOnTarget(
      const std::shared_ptr<KPMetalImage>& source, const std::array<oZRGBAColor, 5>& seeds, float threshold,
      const std::shared_ptr<KPMetalImage>& target);

  static oZColorDistanceUniforms uniformsFor(const std::array<oZRGBAColor, 5>& seeds, float threshold);
  const std::string& fragmentFunction() const;
  bool hasPipeline() const;

 private:
  void initPipelineWithChannel(int channel);

  std::unique_ptr<oZSelectionQuadPass> pass_;
};
