#pragma once

#include "platform/graphics/Color.h"

class KPColorPaletteView;

// Told of the swatch a user picked, as an opaque colour with red and blue
// exchanged (the floating picker exchanges them back).
class KPColorPaletteViewDelegate {
 public:
  virtual ~KPColorPaletteViewDelegate() = default;
  virtual void colorPaletteViewColorSelected(KPColorPaletteView& palette,
                                             const plat::graphics::Color& color) = 0;
};
