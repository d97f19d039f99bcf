#pragma once

// What an emitter layer gives off: per second `birthRate` particles, each
// living `lifetime` seconds (give or take `lifetimeRange`), leaving at
// `velocity` (give or take `velocityRange`) in a direction within
// `emissionRange` radians about `emissionLongitude`, drawn as `contents`
// scaled by `scale` (give or take `scaleRange`, growing by `scaleSpeed` per
// second), turning at `spin` radians per second (give or take `spinRange`),
// tinted by `color`, whose alpha changes by `alphaSpeed` per second.

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace plat::ui {

struct EmitterCell {
  std::string name;
  bool enabled = true;
  double birthRate = 0;
  double lifetime = 0;
  double lifetimeRange = 0;
  double emissionLongitude = 0;
  double emissionRange = 0;
  double velocity = 0;
  double velocityRange = 0;
  double scale = 1;
  double scaleRange = 0;
  double scaleSpeed = 0;
  double spin = 0;
  double spinRange = 0;
  graphics::Color color = graphics::Color::white();
  double alphaSpeed = 0;
  std::shared_ptr<const graphics::Image> contents;
  // Filters by name ("linear", "nearest", "trilinear"); sprites are drawn
  // smoothly either way.
  std::string magnificationFilter = "linear";
  std::string minificationFilter = "linear";
};

}  // namespace plat::ui
