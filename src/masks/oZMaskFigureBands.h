#pragma once

// Where the rectangle and ellipse figures need their function and where their
// value is already known, in bands of target rows: beyond the figure's
// outline every function gives its outside value, and within the inner
// contour where the feather band starts (the flat core of the gradient kinds,
// the unfeathered middle of the solid ones) its inside value. Each band gets
// the columns between a conservative outer polygon and a conservative inner
// one, with a margin of pixels for the shader's single-precision rounding, so
// a render that runs the function only there gives the full render's bytes.

#include <optional>

#include "masks/oZMaskFigurePass.h"
#include "platform/graphics/Geometry.h"

struct KPMaskEllipseUniforms;

class oZMaskFigureBands {
 public:
  struct Kind {
    bool isEllipse = true;
    // The gradient kinds ramp over the whole figure from a flat core; the
    // solid ones only over the feather inside the outline.
    bool gradient = false;
    // The "out" kinds keep what lies beyond the figure.
    bool keepsOutside = false;
  };

  // None when the figure is too far from the target, too large or not finite
  // for the margin to be sure: the function must then run everywhere.
  static std::optional<oZMaskFigurePass::Regions> regions(const KPMaskEllipseUniforms& figure, Kind kind,
                                                          plat::Size target);
};
