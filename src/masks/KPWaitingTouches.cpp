/*
 * Buffers early touches and replays them in arrival order through the tool's four touch hooks,
 * with each one's touch object made current while its hook runs.
 */
#include "masks/KPWaitingTouches.h"

#include <utility>

#include "masks/oZMaskTool.h"
#include "platform/foundation/Log.h"
#include "uikit/KPQueuedTouch.h"

void KPWaitingTouches::keep(int type, plat::Point point, long touches,
                            std::shared_ptr<plat::ui::Touch> touch) {
  // The shared pointer keeps the touch object alive until it is handed over or dropped.
  waiting_.push_back({type, point, touches, std::move(touch)});
}

void KPWaitingTouches::handOver(oZMaskTool& tool) {
  // Taken out first: a hook that finds the tool still not ready keeps its
  // touch again instead of looping here.
  std::vector<Waiting> waiting;
  waiting.swap(waiting_);
  // Each replayed touch overwrites the tool's current one, so the value found here is saved and
  // put back after the loop, even when it is null.
  const auto current = tool.mTouch();
  for (const Waiting& touch : waiting) {
    tool.setMTouch(touch.touch);
    switch (touch.type) {
      case KPQueuedTouch::kBegan:
        tool.touchesBeganAndTouches(touch.point, touch.touches);
        break;
      case KPQueuedTouch::kMoved:
        tool.touchesMovedAndTouches(touch.point, touch.touches);
        break;
      case KPQueuedTouch::kEnded:
        tool.touchesEndedAndTouches(touch.point, touch.touches);
        break;
      case KPQueuedTouch::kCancelled:
        tool.touchesCancelledAndTouches(touch.point, touch.touches);
        break;
      default:
        plat::logError("A waiting touch of unknown type {} was dropped", touch.type);
    }
  }
  tool.setMTouch(current);
}
