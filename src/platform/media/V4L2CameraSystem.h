#pragma once

// The cameras of a Linux desktop: V4L2 capture devices, read through
// OpenCV's videoio. The back camera is the first capture device
// (/dev/videoN by number), the front camera the second, unless
// setDevicePath names another node; only /dev/video<number> paths are
// taken. A position is authorised when its device node opens for reading
// and writing and denied when the node exists but refuses.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/CameraSystem.h"

namespace plat::media {

class V4L2CameraSystem : public CameraSystem {
 public:
  V4L2CameraSystem();

  bool hasCamera(CameraPosition position) override;
  CameraAuthorization authorization(CameraPosition position) override;
  std::unique_ptr<CameraDevice> open(CameraPosition position) override;

  // False (and nothing changes) for a path that is not /dev/video<number>.
  bool setDevicePath(CameraPosition position, const std::filesystem::path& path);
  static bool isDeviceNodePath(const std::filesystem::path& path);
  // The capture nodes in order of their number.
  static std::vector<std::filesystem::path> captureDevices();

 private:
  std::optional<std::filesystem::path> pathFor(CameraPosition position);

  std::mutex mutex_;
  std::map<CameraPosition, std::filesystem::path> configured_;
};

}  // namespace plat::media
