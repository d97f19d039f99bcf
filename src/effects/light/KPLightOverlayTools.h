#pragma once

// Puts the "Lights" feature's classes (KPLightOverlayView, KPLightOverlayFilter,
// KPLightOverlaySettings) into the feature registry.

class KPLightOverlayTools {
 public:
  static void install();
};
