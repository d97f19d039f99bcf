#pragma once

// Lays a Smudge step into a rectangle of an image by the step's coverage
// (the colour crop's alpha): where it is 0 the image keeps its own pixels,
// at any resolution; where it is 1 the step's pixels replace them. The
// commit, undo, redo and the fold into the base all go through here, so each
// lays a step the same way.
//   kColour: red, green and blue from the colour crop; alpha kept.
//   kAlpha:  the grey of an alpha image from the smudged alpha; alpha kept.
//   kBase:   colour from the colour crop, alpha from the smudged alpha.

#include <memory>

#include "gpu/KPRectangleProjector.h"

class KPSmudgeStepProjector : public KPRectangleProjector {
 public:
  enum class Into { kColour, kAlpha, kBase };

  explicit KPSmudgeStepProjector(Into into,
                                 std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  // `rect` in fractions of the target; `alpha` holds the smudged alpha in red
  // (the colour pass does not read it).
  void projectStep(const std::shared_ptr<KPMetalImage>& colour, const std::shared_ptr<KPMetalImage>& alpha,
                   const std::shared_ptr<KPMetalImage>& target, plat::Rect rect);

 private:
  Into into_;
};
