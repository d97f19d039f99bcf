#pragma once

// A burst of 20 to 59 sparkles (TwinkleLayer) over a view, at whole-number
// places on it; their fades begin from a second ago, 0.08 s apart, so the
// first ones show part-way through at once. Each sparkle removes itself
// 1.6 s after its fade began; nothing is kept. Random choices come from the
// caller's generator. Main thread only.

#include <optional>
#include <random>

#include "platform/graphics/Image.h"

namespace plat::ui {
class View;
}  // namespace plat::ui

class Twinkle {
 public:
  static constexpr int kLeastSparkles = 20;
  static constexpr int kMoreSparkles = 39;
  static constexpr float kStagger = 0.08F;
  static constexpr double kHeadStart = 1.0;

  // With no image, the default sparkle image.
  static void start(plat::ui::View& view, const std::optional<plat::graphics::Image>& image,
                    std::mt19937& random);
};
