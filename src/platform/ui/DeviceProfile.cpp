/*
 * Keeps one process-wide profile behind a mutex; readers get a copy and writers replace the whole
 * value, so neither sees a half-written one.
 */
#include "platform/ui/DeviceProfile.h"

#include <mutex>
#include <utility>

namespace plat {

namespace {

std::mutex& profileMutex() {
  static std::mutex mutex;
  return mutex;
}

// Built as the desktop profile on first use; callers hold profileMutex() while they use the
// reference.
DeviceProfile& storedProfile() {
  static DeviceProfile profile = DeviceProfile::desktop();
  return profile;
}

}  // namespace

DeviceProfile DeviceProfile::desktop() {
  DeviceProfile profile;
  profile.modelIdentifier = "iPad13,8";
  profile.idiom = InterfaceIdiom::Desktop;
  profile.screenWidth = 1366;
  profile.screenHeight = 1024;
  profile.screenScale = 2;
  return profile;
}

DeviceProfile DeviceProfile::current() {
  std::lock_guard lock(profileMutex());
  return storedProfile();
}

void DeviceProfile::setCurrent(DeviceProfile profile) {
  std::lock_guard lock(profileMutex());
  storedProfile() = std::move(profile);
}

}  // namespace plat
