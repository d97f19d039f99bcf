#pragma once

// The nine aspect presets shared by the background pickers (1 : 1, 5 : 4,
// 4 : 3, 3 : 2, 16 : 9, 4 : 5, 3 : 4, 2 : 3, 9 : 16). The output's long side
// is the largest GPU side M and the short side the integer division of M by
// the ratio, so 3 : 2 at 4096 is 4096 by 2730. An index outside 0..8 counts
// as 1 : 1.

#include "platform/graphics/Geometry.h"

namespace KPPatternAspect {

constexpr int kCount = 9;

// Output size in pixels at the largest side m.
plat::Size outputSize(int index, int m);
// The preview's sides as fractions of the largest preview square.
plat::Size previewFactors(int index);

}  // namespace KPPatternAspect
