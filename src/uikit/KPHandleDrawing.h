#pragma once

// The round handle that canvas tools draw at the points the user drags: the
// disc cleared, a thin white rim, and the disc filled with the scheme's
// primary colour.

#include "platform/graphics/Geometry.h"

namespace plat::graphics {
class GraphicsContext;
}

namespace handledrawing {

void drawFilledHandle(plat::graphics::GraphicsContext& context, plat::Point at, double radius);

}  // namespace handledrawing
