#pragma once

// Colour enhance's pass: the base pass's own drawing of the layer, with
// twelve values kept from creation that nothing reads. No catalogue lists
// the feature.

#include <array>

#include "gpu/KPFilterProjector.h"

class KPColorEnhanceFilter : public KPFilterProjector {
 public:
  using KPFilterProjector::KPFilterProjector;

  bool shouldDoubleTapZoom() const override { return true; }
  const std::array<float, 12>& params() const { return params_; }

 private:
  std::array<float, 12> params_{0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0, 1};
};
