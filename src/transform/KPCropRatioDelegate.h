#pragma once

#include "transform/KPAspectInfo.h"

// Told when the user picks an entry of the crop-ratio strip.
class KPCropRatioDelegate {
 public:
  virtual ~KPCropRatioDelegate() = default;
  virtual void cropAspectSelected(const KPAspectInfo& info) = 0;
};
