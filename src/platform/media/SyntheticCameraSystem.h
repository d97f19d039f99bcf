#pragma once

// A camera system for tests: no threads, no devices. Each position may be
// present or absent and access may be denied. Frames show an asymmetric
// pattern (patternPixel) in rows padded with rowPadding bytes of 0x7f;
// deliverFrame() hands one to every started camera through its mailbox, so
// it reaches the delegate on the main queue. A still is the next scripted
// one (queueStill), else the pattern at the still size.

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/CameraSystem.h"

namespace plat::media {

class CameraFrameMailbox;

class SyntheticCameraSystem : public CameraSystem,
                              public std::enable_shared_from_this<SyntheticCameraSystem> {
 public:
  struct Settings {
    int width = 48;
    int height = 36;
    int rowPadding = 16;
    int stillWidth = 96;
    int stillHeight = 72;
    bool back = true;
    bool front = true;
    bool denied = false;
  };

  explicit SyntheticCameraSystem(Settings settings) : settings_(settings) {}
  SyntheticCameraSystem() : SyntheticCameraSystem(Settings{}) {}

  bool hasCamera(CameraPosition position) override;
  CameraAuthorization authorization(CameraPosition position) override;
  std::unique_ptr<CameraDevice> open(CameraPosition position) override;

  // One frame to every started camera; how many got one.
  int deliverFrame();
  void queueStill(CameraFrame still);
  const Settings& settings() const { return settings_; }
  int opened() const { return opened_; }

  // B, G, R, A of pixel (x, y) of a w × h picture: blue along x, green down,
  // red high only in the top-left block (x < w / 3, y < h / 4).
  static std::array<uint8_t, 4> patternPixel(int x, int y, int width, int height);
  static CameraFrame pattern(int width, int height, int rowPadding);

  // What a camera leaves with the system: where its frames go, and whether
  // it is started.
  struct Receiver {
    std::shared_ptr<CameraFrameMailbox> mailbox;
    std::atomic<bool> running{false};
  };
  void started(const std::shared_ptr<Receiver>& receiver);
  CameraFrame nextStill();

 private:
  Settings settings_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Receiver>> started_;
  std::deque<CameraFrame> stills_;
  int opened_ = 0;
};

}  // namespace plat::media
