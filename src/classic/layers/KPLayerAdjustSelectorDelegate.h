#pragma once

// How the adjustment chooser answers whoever slid it in.

#include <cstdint>

class KPLayerAdjustSelectorDelegate {
 public:
  virtual ~KPLayerAdjustSelectorDelegate() = default;
  virtual void layerAdjustmentSelectedWithType(uint64_t type) = 0;
  virtual void layerAdjustmentDismissed() = 0;
};
