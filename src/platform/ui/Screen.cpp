/*
 * Holds the display's current size and scale, refusing or replacing unusable values, and derives
 * the orientation, and with it the default insets, from the size on each request.
 */
#include "platform/ui/Screen.h"

#include <cmath>

#include "platform/foundation/Log.h"

namespace plat::ui {

namespace {

bool isUsableLength(double value) {
  return std::isfinite(value) && value > 0;
}

}  // namespace

Screen::Screen(const DeviceProfile& profile)
    : idiom_(profile.idiom),
      portraitInsets_(profile.portraitSafeAreaInsets),
      landscapeInsets_(profile.landscapeSafeAreaInsets) {
  // A refused size leaves size_ unset, so the desktop profile's size stands in, while insets,
  // idiom and scale still come from the given profile.
  if (!setSize({profile.screenWidth, profile.screenHeight})) {
    const DeviceProfile fallback = DeviceProfile::desktop();
    size_ = {fallback.screenWidth, fallback.screenHeight};
  }
  setScale(profile.screenScale);
}

InterfaceOrientation Screen::orientation() const {
  // A square screen counts as portrait.
  return size_.width > size_.height ? InterfaceOrientation::Landscape : InterfaceOrientation::Portrait;
}

EdgeInsets Screen::safeAreaInsets() const {
  if (safeAreaInsets_) return *safeAreaInsets_;
  return orientation() == InterfaceOrientation::Landscape ? landscapeInsets_ : portraitInsets_;
}

bool Screen::setSize(Size size) {
  if (!isUsableLength(size.width) || !isUsableLength(size.height)) {
    logError("Screen : refusing size {} x {}", size.width, size.height);
    return false;
  }
  size_ = size;
  return true;
}

void Screen::setScale(double scale) {
  // An unusable scale becomes 1; it does not keep the previous value, as a refused size does.
  scale_ = isUsableLength(scale) ? scale : 1.0;
}

}  // namespace plat::ui
