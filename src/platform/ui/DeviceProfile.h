#pragma once

// The device the program presents itself as: the model identifier and the
// interface idiom that layouts and limits branch on, and the main screen's
// size and scale. A desktop run is a large tablet unless a `--device` setting
// chooses another profile, so phone and tablet layouts can both be run and
// tested on one machine. The current profile is process-wide; reading and
// replacing it is safe from any thread.

#include <string>

#include "platform/ui/ViewTypes.h"

namespace plat {

enum class InterfaceIdiom { Phone, Tablet, Desktop };

struct DeviceProfile {
  // In the hardware's own form, e.g. "iPhone10,3" or "iPad13,8".
  std::string modelIdentifier;
  InterfaceIdiom idiom = InterfaceIdiom::Desktop;
  // Main screen bounds in points, as held (width first), and pixels per point.
  double screenWidth = 0;
  double screenHeight = 0;
  double screenScale = 1;
  // What system bars, rounded corners and the home indicator take from the
  // screen's edges, held upright and turned on its side.
  ui::EdgeInsets portraitSafeAreaInsets;
  ui::EdgeInsets landscapeSafeAreaInsets;

  // A large tablet's identifier, so that the desktop gets the generous limits
  // (full previews, the largest images, the fast blur), with a desktop idiom
  // and a high-density screen.
  static DeviceProfile desktop();
  static DeviceProfile current();
  static void setCurrent(DeviceProfile profile);

  friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

}  // namespace plat
