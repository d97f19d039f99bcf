#pragma once

// Touches that reach a tool before its first display tick has set it up:
// kept in order, each with the touch object it came with, and handed back
// through the tool's own hooks once it is ready, so a tap or a stroke begun
// early is handled as if it had come a moment later instead of being lost.
// Main thread only, as the hooks are.

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

class oZMaskTool;

namespace plat::ui {
class Touch;
}

class KPWaitingTouches {
 public:
  // `type` is one of KPQueuedTouch's kinds; the point is layer-normalised.
  void keep(int type, plat::Point point, long touches, std::shared_ptr<plat::ui::Touch> touch);
  bool empty() const { return waiting_.empty(); }
  // Drops every kept touch; how many there were.
  size_t drop() {
    const size_t count = waiting_.size();
    waiting_.clear();
    return count;
  }
  // Calls the tool's hook for every kept touch in order, with the tool's
  // current touch set to the one each came with and put back after.
  void handOver(oZMaskTool& tool);

 private:
  struct Waiting {
    int type;
    plat::Point point;
    long touches;
    std::shared_ptr<plat::ui::Touch> touch;
  };
  std::vector<Waiting> waiting_;
};
