#pragma once

// A queued touch of the smart mask brush, which can carry a threshold of its
// own with each touch.

#include "uikit/KPQueuedTouch.h"

struct oZTouchEventQueueNode1 : KPQueuedTouch {
  float threshold = 0;
  friend bool operator==(const oZTouchEventQueueNode1&, const oZTouchEventQueueNode1&) = default;
};
