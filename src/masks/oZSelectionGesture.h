#pragma once

// What the magic wand and the colour range tool share about their gestures:
// the threshold a drag sets, the ring and percentage they show while it
// runs, and the working sizes of their images.

#include <algorithm>
#include <string>

#include "platform/graphics/Geometry.h"

namespace plat::graphics {
class GraphicsContext;
struct Color;
}  // namespace plat::graphics

class oZSelectionGesture {
 public:
  static constexpr int kMinimumThreshold = 10;
  static constexpr double kMaximumDragDistance = 1.9;
  static constexpr int kLargestDragThreshold = 390;

  // The threshold (0..255 colour scale, up to 390) a drag of `distance` sets.
  static int dragThreshold(double distance) {
    return int(std::min(distance, kMaximumDragDistance) * 200 + kMinimumThreshold);
  }
  // The toast's text for a threshold: the largest drag reads 100%.
  static std::string thresholdPercentage(int threshold);
  // A ring of the given diameter: 4 points wide in the scheme colour at alpha
  // 0.4, then 1 point wide in white at alpha 0.5.
  static void drawRing(plat::graphics::GraphicsContext& context, plat::Point centre, double diameter);
};
