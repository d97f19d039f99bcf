#pragma once

// The colour ramps the adjustment panels draw beside or behind their
// sliders, in integer arithmetic so that every byte is fixed.

#include "core/oZColorFunctions.h"
#include "core/oZImage.h"

namespace adjusttracks {

// 100 pixels wide, `height` rows alike: pixel i is ((100 - i) A + i B) / 100
// per colour channel, truncated, so pixel 99 stops 1/100 short of B. Alpha
// is 255.
oZImage horizontalRamp(const oZRGBAColor& a, const oZRGBAColor& b, int height);

// 2 pixels wide, 256 rows, row 0 at the top answering the value 1: the hue
// ring from red at the top round to red at the bottom (full saturation,
// lightness 0.5); red to grey 128; white to black.
oZImage hueTrack();
oZImage saturationTrack();
oZImage intensityTrack();

}  // namespace adjusttracks
