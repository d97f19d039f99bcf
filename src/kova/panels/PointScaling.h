#pragma once

// Points as fractions of a size and back: normalized gives (x / width,
// y / height), scaled gives (x * width, y * height).

#include "platform/graphics/Geometry.h"

inline plat::Point normalized(plat::Point point, plat::Size size) {
  return {point.x / size.width, point.y / size.height};
}

inline plat::Point scaled(plat::Point point, plat::Size size) {
  return {point.x * size.width, point.y * size.height};
}
