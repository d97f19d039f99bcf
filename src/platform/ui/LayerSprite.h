#pragma once

// One image a layer shows: drawn into `rect` under `transform` (both in the
// layer's coordinates), its colour multiplied by `tint` and faded by `alpha`.

#include <memory>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace plat::ui {

struct LayerSprite {
  std::shared_ptr<const graphics::Image> image;
  Rect rect;
  AffineTransform transform;
  graphics::Color tint = graphics::Color::white();
  double alpha = 1;
};

}  // namespace plat::ui
