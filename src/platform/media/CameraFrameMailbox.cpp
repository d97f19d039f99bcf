/*
 * Hands frames to the main queue through a single slot, pending_, and schedules a delivery only
 * when that slot was empty. Stills bypass the slot, each travelling in its own queued call. The
 * queued calls hold the mailbox weakly, so they do nothing once it is gone.
 */
#include "platform/media/CameraFrameMailbox.h"

#include "platform/foundation/DispatchQueue.h"

namespace plat::media {

void CameraFrameMailbox::setDelegate(std::weak_ptr<CameraDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<CameraDelegate> CameraFrameMailbox::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void CameraFrameMailbox::postFrame(CameraFrame frame) {
  {
    std::lock_guard lock(mutex_);
    const bool waiting = pending_.has_value();
    pending_ = std::move(frame);
    // A delivery is already queued for the replaced frame and will pick up this one.
    if (waiting) {
      ++dropped_;
      return;
    }
  }
  DispatchQueue::main().async([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->deliverFrame();
  });
}

void CameraFrameMailbox::deliverFrame() {
  std::optional<CameraFrame> frame;
  {
    std::lock_guard lock(mutex_);
    frame.swap(pending_);
  }
  // delegate() takes mutex_ itself, so it is called after the block above has released it. The
  // callback also runs unlocked, leaving postFrame() free meanwhile.
  const auto target = delegate();
  if (frame && target) target->cameraFrame(*frame);
}

void CameraFrameMailbox::postStill(CameraFrame still) {
  DispatchQueue::main().async([weak = weak_from_this(), still = std::move(still)] {
    const auto self = weak.lock();
    const auto target = self ? self->delegate() : nullptr;
    if (target) target->cameraStill(still);
  });
}

}  // namespace plat::media
