/*
 * Picks a fragment function by the kind of target and hands the step's images to the base
 * projector. The kind is fixed at construction and also decides which images are passed.
 */
#include "brushes/KPSmudgeStepProjector.h"

#include "platform/gpu/GpuTypes.h"

namespace {

const char* fragmentFunction(KPSmudgeStepProjector::Into into) {
  switch (into) {
    case KPSmudgeStepProjector::Into::kColour:
      return "smudge_step_colour_fragment_shader";
    case KPSmudgeStepProjector::Into::kAlpha:
      return "smudge_step_alpha_fragment_shader";
    case KPSmudgeStepProjector::Into::kBase:
      return "smudge_step_base_fragment_shader";
  }
  // Reached only by a value outside the enum; without a default case, compilers can warn when a
  // new kind is not handled.
  return "smudge_step_base_fragment_shader";
}

}  // namespace

KPSmudgeStepProjector::KPSmudgeStepProjector(Into into, std::shared_ptr<KPMetalContext> context)
    : KPRectangleProjector(fragmentFunction(into), plat::gpu::ColorWriteMask::All, std::move(context)),
      into_(into) {}

void KPSmudgeStepProjector::projectStep(const std::shared_ptr<KPMetalImage>& colour,
                                        const std::shared_ptr<KPMetalImage>& alpha,
                                        const std::shared_ptr<KPMetalImage>& target, plat::Rect rect) {
  if (into_ == Into::kColour) {
    projectImagesOnTargetInsideRect({colour}, target, rect);
  } else {
    // Colour stays first in both lists, so the coverage in its alpha is found at the same
    // position.
    projectImagesOnTargetInsideRect({colour, alpha}, target, rect);
  }
}
