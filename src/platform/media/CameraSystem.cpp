/*
 * Keeps one process-wide camera system behind a mutex, creating the V4L2 one when current() finds
 * none set.
 */
#include "platform/media/CameraSystem.h"

#include <mutex>

#include "platform/media/V4L2CameraSystem.h"

namespace plat::media {

namespace {

std::mutex gMutex;
std::shared_ptr<CameraSystem> gCurrent;

}  // namespace

std::shared_ptr<CameraSystem> CameraSystem::current() {
  std::lock_guard lock(gMutex);
  if (!gCurrent) gCurrent = std::make_shared<V4L2CameraSystem>();
  // Callers share ownership, so a system replaced by setCurrent() lives until they let go.
  return gCurrent;
}

void CameraSystem::setCurrent(std::shared_ptr<CameraSystem> system) {
  std::lock_guard lock(gMutex);
  gCurrent = std::move(system);
}

}  // namespace plat::media
