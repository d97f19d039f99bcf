#pragma once

// The placements of a document's layers by index, bottom first: what a
// placement snapshot reads and writes back. The layer stack provides it.

#include "document/oZBlendInfo.h"

class KPLayerPlacements {
 public:
  virtual ~KPLayerPlacements() = default;
  virtual int numberOfLayers() const = 0;
  // Only called with 0 <= index < numberOfLayers().
  virtual oZBlendInfo blendInfoOfLayerAtIndex(int index) const = 0;
  virtual void setBlendInfoOfLayerAtIndex(const oZBlendInfo& info, int index) = 0;
};
