#pragma once

#include <cstdint>

class KPTileTextureDelegate {
 public:
  virtual ~KPTileTextureDelegate() = default;
  // The 0-based texture index: item i shows the resource "tile<i + 1>".
  virtual void tileSelected(int32_t index) = 0;
  // The strip closed itself after a touch outside it.
  virtual void tilePickerClosed() = 0;
};
