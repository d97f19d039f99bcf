#pragma once

// The matrix that places a quad on a target from a layer's placement, shared
// by the passes that draw a placed image (filter projector, transformer, mesh).
// Built on 4 x 4 transforms of doubles applied to row vectors; each step is
// (operation) x (transform so far), so a point is scaled first, then turned,
// then moved, and last mapped by the target's orthographic projection.

#include <array>

#include "core/oZMatrix4x4.h"
#include "document/oZBlendInfo.h"

namespace kpplacement {

struct Steps {
  // Turn about the axis (0, 0, -1): clockwise for a positive angle with y up.
  double angleAboutNegativeZ = 0;
  double scaleX = 1;
  double scaleY = 1;
};

// ta = target width / height. Moves by (2 ta dx, -2 dy) with
// dx = (1 - scale width) / 2 - offset.x and dy = (1 - scale height) / 2 - offset.y,
// after the turn and scale of `steps`, then projects with left -ta, right ta,
// bottom -1, top 1, near -1, far 1.
oZMatrix4x4 placementMatrix(float targetAspect, const oZBlendInfo& blendInfo, const Steps& steps);

// The 16 values in memory order, each converted to float.
void convertToGLMatrix(const std::array<double, 16>& matrix, float* out);

}  // namespace kpplacement
