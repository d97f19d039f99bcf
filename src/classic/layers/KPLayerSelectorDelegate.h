#pragma once

#include <cstdint>

class KPLayerSelectorDelegate {
 public:
  virtual ~KPLayerSelectorDelegate() = default;
  // The chosen layer's stack index, or -1 when the user cancelled.
  virtual void layerSelectorSelectedLayer(int32_t index) = 0;
};
