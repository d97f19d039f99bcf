#pragma once

// Puts the shadow tools into their registries: the long and radial shadows'
// filter, view and panel classes under their class names, and the cast
// shadow's bar as the Home tool "KPShadowBottomBar".

class KPShadowTools {
 public:
  static void install();
};
