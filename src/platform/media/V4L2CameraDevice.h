#pragma once

// One V4L2 capture device read on a thread of its own through OpenCV's
// videoio. Frames are turned into BGRA and handed to the main queue through
// a mailbox (late ones dropped). A still asks the device for its largest
// size, takes the next frame and returns to the video size.

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/media/CameraDevice.h"

namespace plat::media {

class CameraFrameMailbox;

class V4L2CameraDevice : public CameraDevice {
 public:
  static constexpr int kLargestAsked = 8192;

  V4L2CameraDevice(std::filesystem::path path, CameraPosition position);
  ~V4L2CameraDevice() override;
  V4L2CameraDevice(const V4L2CameraDevice&) = delete;
  V4L2CameraDevice& operator=(const V4L2CameraDevice&) = delete;

  void start(std::weak_ptr<CameraDelegate> delegate) override;
  void stop() override;
  void captureStill() override;
  CameraPosition position() const override { return position_; }

 private:
  void run();

  std::filesystem::path path_;
  CameraPosition position_;
  std::shared_ptr<CameraFrameMailbox> mailbox_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stillRequested_{false};
  std::thread thread_;
};

}  // namespace plat::media
