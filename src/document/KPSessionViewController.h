#pragma once

// The reload request of the shared sessions screen. It acts only while that
// screen exists; the screen is not part of the program yet, so there is
// nothing to reload.

class KPSessionViewController {
 public:
  static void updateSessions();
};
