#pragma once

// Carries a camera's frames from its capture thread to the delegate on the
// main queue. At most one video frame waits: a newer one replaces it (the
// late frame is dropped and counted). Stills are never dropped.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/CameraTypes.h"

namespace plat::media {

class CameraFrameMailbox : public std::enable_shared_from_this<CameraFrameMailbox> {
 public:
  void setDelegate(std::weak_ptr<CameraDelegate> delegate);
  // Any thread.
  void postFrame(CameraFrame frame);
  void postStill(CameraFrame still);
  int droppedFrames() const { return dropped_.load(); }

 private:
  void deliverFrame();
  std::shared_ptr<CameraDelegate> delegate() const;

  mutable std::mutex mutex_;
  std::weak_ptr<CameraDelegate> delegate_;
  std::optional<CameraFrame> pending_;
  std::atomic<int> dropped_{0};
};

}  // namespace plat::media
