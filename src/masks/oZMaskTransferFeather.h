#pragma once

// Like the step transfer, but along the selection's edge the kept amount
// rises smoothly with the colour's distance from the seed colour relative to
// the threshold, giving a soft edge. Asynchronous; the next call waits for
// the previous one.

#include <cstddef>
#include <memory>

#include "core/oZColorFunctions.h"
#include "masks/oZSelectionQuadPass.h"

class KPMetalImage;

// Fragment buffer 0 of "mask_transfer_feather_fragment_shader".
struct oZMaskTransferFeatherUniforms {
  float seedColor[4];
  float threshold;
  float padding[3];
};
static_assert(sizeof(oZMaskTransferFeatherUniforms) == 32);
static_assert(offsetof(oZMaskTransferFeatherUniforms, threshold) == 16);

class oZMaskTransferFeather {
 public:
  oZMaskTransferFeather();

  // `step` is accepted and not used.
  void transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
      const std::shared_ptr<KPMetalImage>& mask, const std::shared_ptr<KPMetalImage>& image,
      oZRGBAColor seedColor, float threshold, int step, const std::shared_ptr<KPMetalImage>& target);

 private:
  std::unique_ptr<oZSelectionQuadPass> pass_;
};
