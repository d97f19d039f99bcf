#pragma once

// One sparkle: an emitter layer of two identical cells that give off the
// sparkle image (8 a second, living 1.25 s, drifting, growing, spinning and
// fading) from a small circle about the layer's position, with three
// animations: an endless jitter of its position, an endless rock of its
// rotation, and a fade in and out run twice that removes the layer from its
// superlayer when it has ended. Main thread only.

#include <optional>
#include <random>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/EmitterLayer.h"

class TwinkleLayer : public plat::ui::EmitterLayer {
 public:
  static constexpr const char* kPositionKey = "positionAnimation";
  static constexpr const char* kRotationKey = "transformAnimation";
  static constexpr const char* kFadeKey = "opacityAnimation";

  // Sets the emitter up afresh with `image`, or with the default sparkle
  // image (none when that resource is missing).
  void configure(std::optional<plat::graphics::Image> image);

  void addPositionAnimation(std::mt19937& random);
  void addRotationAnimation(std::mt19937& random);
  void addFadeAnimation(double beginTime);

  // Each coordinate (u / 1000) * 2m - m in single precision with u uniform
  // in 0...999, truncated toward zero.
  static plat::Point randomJitterPoint(float magnitude, std::mt19937& random);

 protected:
  TwinkleLayer();
};
