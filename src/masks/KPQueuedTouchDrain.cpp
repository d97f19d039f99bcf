/*
 * Pops touches one at a time under the lock and runs the callbacks outside it, so more can be
 * queued while one is being drawn; the loop takes those too before it ends.
 */
#include "masks/KPQueuedTouchDrain.h"

#include <optional>

namespace {

std::optional<oZTouchEventQueueNode> takeFront(std::mutex& lock, std::deque<oZTouchEventQueueNode>& queue) {
  std::scoped_lock guard(lock);
  if (queue.empty()) return std::nullopt;
  oZTouchEventQueueNode node = queue.front();
  queue.pop_front();
  return node;
}

}  // namespace

bool KPQueuedTouchDrain::drain(std::mutex& lock, std::deque<oZTouchEventQueueNode>& queue) const {
  bool ended = false;
  while (const auto node = takeFront(lock, queue)) {
    // Moves processed so far are stamped before a touch of another kind is handled; otherwise
    // commit() could put in a stroke that lacks its last moves.
    if (node->touchType != KPQueuedTouch::kMoved) stampPending();
    if (process(*node)) commit();
    ended = ended || node->touchType == KPQueuedTouch::kEnded || node->touchType == KPQueuedTouch::kCancelled;
  }
  stampPending();
  return ended;
}
