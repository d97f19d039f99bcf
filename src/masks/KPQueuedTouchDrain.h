#pragma once

// The tick of a brush that queues every touch: each touch queued since the
// last tick is taken in order and drawn, and each stroke that has ended goes
// in as it is met, before the touches of the next one are drawn into the
// target. So the frame drawn next shows every finished stroke, and a stroke
// begun before the brush was ready or before the last one was in is kept.

#include <deque>
#include <functional>
#include <mutex>

#include "uikit/oZTouchEventQueueNode.h"

struct KPQueuedTouchDrain {
  // Draws what the moves so far have queued.
  std::function<void()> stampPending;
  // Handles one touch; true when it ends a stroke that is to go in.
  std::function<bool(const oZTouchEventQueueNode&)> process;
  // Puts the stroke just ended in.
  std::function<void()> commit;

  // Takes the queue (guarded by `lock`) empty; true when one of the touches
  // taken ended or cancelled a stroke.
  bool drain(std::mutex& lock, std::deque<oZTouchEventQueueNode>& queue) const;
};
