#pragma once

// The Basic panel: brightness and contrast from -100 to 100 around 0, exposure from -100 to 100 around 1,
// each slider's middle the neutral value.

#include "effects/stylise/oZFilterSettings.h"

class oZBECSettings : public oZFilterSettings {
 public:
 protected:
  oZBECSettings() = default;
  void viewDidLoad() override;
};
