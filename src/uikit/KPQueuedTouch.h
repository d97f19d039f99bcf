#pragma once

// One touch callback carried from a tool's touch handlers to its render
// step: where the touch is, in pixels of the image the tool draws into, and
// what happened. A plain value; the tool's own lock guards its queue.

#include "platform/graphics/Geometry.h"

struct KPQueuedTouch {
  static constexpr int kBegan = 0;
  static constexpr int kMoved = 1;
  static constexpr int kEnded = 2;
  static constexpr int kCancelled = 3;

  plat::Point point;
  int touchType = kBegan;
  friend bool operator==(const KPQueuedTouch&, const KPQueuedTouch&) = default;
};
