#pragma once

// Discovery of the cameras by position, and the system the program uses:
// V4L2 capture devices by default, a synthetic camera in tests
// (setCurrent). A position without a device answers no camera; one whose
// device refuses to open answers Denied; open() gives nothing then.

#include <memory>

#include "platform/media/CameraDevice.h"

namespace plat::media {

class CameraSystem {
 public:
  virtual ~CameraSystem() = default;
  virtual bool hasCamera(CameraPosition position) = 0;
  virtual CameraAuthorization authorization(CameraPosition position) = 0;
  // Null without a camera or without access.
  virtual std::unique_ptr<CameraDevice> open(CameraPosition position) = 0;

  static std::shared_ptr<CameraSystem> current();
  // Null goes back to the V4L2 system.
  static void setCurrent(std::shared_ptr<CameraSystem> system);
};

}  // namespace plat::media
