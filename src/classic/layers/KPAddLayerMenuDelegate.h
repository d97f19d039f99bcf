#pragma once

// The add-layer menu's one report, sent after the menu has faded out.

#include <cstdint>

class KPAddLayerMenuDelegate {
 public:
  virtual ~KPAddLayerMenuDelegate() = default;
  virtual void addPhotoLayer() = 0;
  virtual void addStockImageLayer() = 0;
  virtual void addMaskLibLayer() = 0;
  virtual void addColorLayer() = 0;
  virtual void addClipboardLayer() = 0;
  virtual void addEmptyLayer() = 0;
  // An adjustment kind from 1 to 17.
  virtual void addAdjustmentLayer(uint64_t type) = 0;
  // The menu closed without a choice.
  virtual void addLayerMenuHideDone() = 0;
};
