#pragma once

// Draws a snapshot into a rectangle of an image's alpha: replace, multiply
// (erase) or add the complement (restore). Outside the rectangle and in the
// colour channels nothing changes. The snapshot is the mask's alpha, or its
// only channel for a one-channel (R8) mask. Commits without waiting, with up
// to two runs in flight, so that a replay commits its next step while the GPU
// draws the current one.

#include <memory>

#include "masks/oZMaskPass.h"
#include "platform/graphics/Geometry.h"

class oZMaskProjector : public oZMaskPass {
 public:
  explicit oZMaskProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  // `rect` normalised to the target.
  void projectMaskOnTargetInsideRectIsNegativeIsReplace(const std::shared_ptr<KPMetalImage>& mask,
                                                        const std::shared_ptr<KPMetalImage>& target,
                                                        const plat::Rect& rect, bool isNegative,
                                                        bool isReplace);
  void recreatePipelineIfNeededIsNegative(bool isReplace, bool isNegative);
  static Quad convertImageVerticesToProjectionRect(const plat::Rect& rect);
  // Whether each mask texel covers exactly one target pixel.
  static bool isTexelAligned(plat::Size mask, plat::Size target, const plat::Rect& rect);

  bool isReplace() const { return isReplace_; }
  bool isNegativeMask() const { return isNegativeMask_; }

 private:
  void createPipeline();
  bool isReplace_ = true;
  bool isNegativeMask_ = false;
};
