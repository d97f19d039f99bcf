#pragma once

// A camera of SyntheticCameraSystem: started, it receives the system's
// frames; a still comes from the system at once, through the mailbox.

#include <memory>

#include "platform/media/SyntheticCameraSystem.h"

namespace plat::media {

class SyntheticCameraDevice : public CameraDevice {
 public:
  SyntheticCameraDevice(std::weak_ptr<SyntheticCameraSystem> system, CameraPosition position);
  ~SyntheticCameraDevice() override;

  void start(std::weak_ptr<CameraDelegate> delegate) override;
  void stop() override;
  void captureStill() override;
  CameraPosition position() const override { return position_; }

 private:
  std::weak_ptr<SyntheticCameraSystem> system_;
  CameraPosition position_;
  std::shared_ptr<SyntheticCameraSystem::Receiver> receiver_;
};

}  // namespace plat::media
