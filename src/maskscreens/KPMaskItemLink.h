#pragma once

// Lets the add-layer menu and the layer panel take a saved cut-out from the
// mask library: the picker names an item by its index in the library's
// current listing, and the layer gets the item's picture and mask.

class KPMaskItemLink {
 public:
  static void install();
};
