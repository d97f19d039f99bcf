/*
 * Picks a /dev/video node for a camera position and opens a device on it. pathFor is the common
 * step: a node set through the environment or setDevicePath wins, else the capture nodes are
 * searched anew. Its answer is not cached, so hasCamera, authorization and open follow devices
 * that come and go. mutex_ guards only the configured paths.
 */
#include "platform/media/V4L2CameraSystem.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <regex>

#include "platform/foundation/Log.h"
#include "platform/media/V4L2CameraDevice.h"

namespace plat::media {

namespace {

// -1 when the path is no /dev/video<number>.
int nodeNumber(const std::filesystem::path& path) {
  // At most three digits keep std::stoi from overflowing, and the whole text must match:
  // /dev/video12 gives 12, /dev/video1000 gives -1.
  static const std::regex kNode("/dev/video([0-9]{1,3})");
  std::smatch match;
  const std::string text = path.string();
  return std::regex_match(text, match, kNode) ? std::stoi(match[1].str()) : -1;
}

// Nodes we may not query count as capture devices: they exist, and opening
// them later reports the refusal.
bool isCaptureNode(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM;
  v4l2_capability capability{};
  // capabilities describes the whole physical device, device_caps just the opened node. Where the
  // driver supplies device_caps it decides, or a metadata node beside a camera would count as a
  // capture node.
  const bool capture =
      ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0 &&
      ((capability.capabilities & V4L2_CAP_DEVICE_CAPS ? capability.device_caps : capability.capabilities) &
       V4L2_CAP_VIDEO_CAPTURE);
  ::close(fd);
  return capture;
}

}  // namespace

V4L2CameraSystem::V4L2CameraSystem() {
  for (const auto& [variable, position] : {std::pair{"VORANDEL_CAMERA_BACK", CameraPosition::Back},
                                           std::pair{"VORANDEL_CAMERA_FRONT", CameraPosition::Front}})
    if (const char* named = std::getenv(variable)) {
      // Only the form of the path is checked here; a well-formed node that does not exist is kept,
      // and pathFor then finds no camera.
      if (!setDevicePath(position, named))
        logWarning("{} names \"{}\", which is no /dev/video node; ignored", variable, named);
    }
}

bool V4L2CameraSystem::isDeviceNodePath(const std::filesystem::path& path) {
  return nodeNumber(path) >= 0;
}

bool V4L2CameraSystem::setDevicePath(CameraPosition position, const std::filesystem::path& path) {
  if (!isDeviceNodePath(path)) return false;
  std::lock_guard lock(mutex_);
  configured_[position] = path;
  return true;
}

std::vector<std::filesystem::path> V4L2CameraSystem::captureDevices() {
  std::vector<std::filesystem::path> nodes;
  std::error_code error;
  // If /dev cannot be opened, the error_code overload gives an empty range instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
    if (isDeviceNodePath(entry.path()) && isCaptureNode(entry.path())) nodes.push_back(entry.path());
  // Directory order is unspecified, and sorting by text would put /dev/video10 before /dev/video2.
  std::sort(nodes.begin(), nodes.end(),
            [](const auto& a, const auto& b) { return nodeNumber(a) < nodeNumber(b); });
  return nodes;
}

std::optional<std::filesystem::path> V4L2CameraSystem::pathFor(CameraPosition position) {
  {
    std::lock_guard lock(mutex_);
    if (const auto found = configured_.find(position); found != configured_.end()) {
      std::error_code error;
      if (std::filesystem::exists(found->second, error)) return found->second;
      // A configured node that is absent means no camera; the search below does not replace it.
      return std::nullopt;
    }
  }
  const auto nodes = captureDevices();
  // With capture nodes video0 and video2, the back camera gets video0 and the front video2; with a
  // single node there is no front camera.
  const size_t index = position == CameraPosition::Back ? 0 : 1;
  if (index < nodes.size()) return nodes[index];
  return std::nullopt;
}

bool V4L2CameraSystem::hasCamera(CameraPosition position) {
  return pathFor(position).has_value();
}

CameraAuthorization V4L2CameraSystem::authorization(CameraPosition position) {
  const auto path = pathFor(position);
  if (!path) return CameraAuthorization::Denied;
  const int fd = ::open(path->c_str(), O_RDWR | O_CLOEXEC);
  // Whatever makes the open fail, not just missing permission, counts as Denied.
  if (fd < 0) return CameraAuthorization::Denied;
  ::close(fd);
  return CameraAuthorization::Authorized;
}

std::unique_ptr<CameraDevice> V4L2CameraSystem::open(CameraPosition position) {
  const auto path = pathFor(position);
  if (!path || authorization(position) != CameraAuthorization::Authorized) return nullptr;
  return std::make_unique<V4L2CameraDevice>(*path, position);
}

}  // namespace plat::media
