#pragma once

// Whether the camera at a position can be used, and what the user is told
// when it cannot: no device there gives the toast "No camera found"; a
// device that refuses access gives the "Permission" alert, whose "Sure"
// opens the desktop's settings for the program and "Not now" does nothing.

#include "platform/media/CameraTypes.h"

class KPCameraAccess {
 public:
  enum class State { Granted, Denied, NoCamera };

  static State check(plat::media::CameraPosition position);
  // Tells the user about a state other than Granted; answers whether it is Granted.
  static bool tellUser(State state);
  static void showNoCameraPermission();

  static constexpr const char* kNoCameraMessage = "No camera found";
};
