#pragma once

// What a camera capturer tells its owner, on the main queue.

#include "platform/media/CameraTypes.h"

class KPCameraDelegate {
 public:
  virtual ~KPCameraDelegate() = default;
  virtual void cameraHasConnected() {}
  virtual void processNewCameraFrame(const plat::media::CameraFrame& frame) = 0;
  virtual void processStillImage(const plat::media::CameraFrame& still) = 0;
};
