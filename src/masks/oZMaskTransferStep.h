#pragma once

// Brings a working-resolution selection (alpha 0 masked, 1 kept) into a
// full-resolution target's alpha with a hard edge: along the selection's
// edge each full-resolution pixel is tested against the seed colour, so the
// edge lies on the image's own colour boundary. Asynchronous; the next call
// waits for the previous one.

#include <cstddef>
#include <memory>

#include "core/oZColorFunctions.h"
#include "masks/oZSelectionQuadPass.h"

class KPMetalImage;

// Fragment buffer 0 of "mask_transfer_fragment_shader" and its basic form.
struct oZMaskTransferStepUniforms {
  float seedColor[4];
  float threshold;
  float texelSize[2];
  float padding;
};
static_assert(sizeof(oZMaskTransferStepUniforms) == 32);
static_assert(offsetof(oZMaskTransferStepUniforms, threshold) == 16);
static_assert(offsetof(oZMaskTransferStepUniforms, texelSize) == 20);

class oZMaskTransferStep {
 public:
  // The cheaper shader on slow processors.
  oZMaskTransferStep();

  // `step` is accepted and not used.
  void transferMaskOfImageForSeedColorAndThresholdWithStepOnTarget(
      const std::shared_ptr<KPMetalImage>& mask, const std::shared_ptr<KPMetalImage>& image,
      oZRGBAColor seedColor, float threshold, int step, const std::shared_ptr<KPMetalImage>& target);

  const std::string& fragmentFunction() const { return pass_->fragmentFunction(); }
  const std::shared_ptr<plat::Semaphore>& inFlightSemaphore() const { return pass_->inFlightSemaphore(); }

 private:
  std::unique_ptr<oZSelectionQuadPass> pass_;
};
