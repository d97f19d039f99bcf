#pragma once

// The values animations move, and the two sums they need: a mix between two
// values and an additive animation's value laid onto a base.

#include <variant>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"

namespace plat::ui {

using AnimatableValue = std::variant<Point, Rect, AffineTransform, double, graphics::Color, Transform3D>;

// from + (to - from) * t, component by component; `to` when the kinds differ.
AnimatableValue interpolateValues(const AnimatableValue& from, const AnimatableValue& to, double t);
// base with `delta` added (points, rectangles, numbers and colours add;
// transforms apply the delta first, then the base); `base` when the kinds differ.
AnimatableValue addValues(const AnimatableValue& base, const AnimatableValue& delta);

}  // namespace plat::ui
