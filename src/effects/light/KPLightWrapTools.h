#pragma once

// Puts the light wrap where the editor finds it: the Home tool
// "KPLightWrapBottomBar" and the Kova tools entry's classes
// (KPLightWrapView, KPLightWrapFilter, KPLightWrapSettings).

class KPLightWrapTools {
 public:
  static void install();
};
