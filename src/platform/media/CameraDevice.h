#pragma once

// One opened camera. start() begins delivering video frames to the delegate
// on the main queue; stop() ends it (and is implied by destruction);
// captureStill() delivers the next frame at the largest size the camera
// offers once, through cameraStill, also on the main queue.

#include <memory>

#include "platform/media/CameraTypes.h"

namespace plat::media {

class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  virtual void start(std::weak_ptr<CameraDelegate> delegate) = 0;
  virtual void stop() = 0;
  virtual void captureStill() = 0;
  virtual CameraPosition position() const = 0;
};

}  // namespace plat::media
