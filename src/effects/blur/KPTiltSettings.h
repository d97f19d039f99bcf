#pragma once

// The perspective tilt's panel: the warp's panel again (its title and mode
// strip, writing the warp's store values) on a clear background.

#include "effects/blur/KPMeshSettings.h"

class KPTiltSettings : public KPMeshSettings {
 protected:
  KPTiltSettings() = default;
  void viewDidLoad() override;
};
