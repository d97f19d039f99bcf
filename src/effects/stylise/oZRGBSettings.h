#pragma once

// The Balance panel: the gains of red, green and blue, 0 to 2 shown as -100 to 100, each slider named by its
// two ends (cyan to red, magenta to green, yellow to blue).

#include "effects/stylise/oZFilterSettings.h"

class oZRGBSettings : public oZFilterSettings {
 public:
 protected:
  oZRGBSettings() = default;
  void viewDidLoad() override;
};
