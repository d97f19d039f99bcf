/*
 * Four pure virtual callbacks, so a listener has to define each one. They pass the picker itself,
 * which lets one listener serve several pickers, and both colour callbacks take the colour by
 * const reference.
 */
#pragma once

#include "platform/graphics/Color.h"

class KPFloatingColorPicker;

// Told of a floating colour picker's changes, in the caller's channel order.
class KPFloatingColorPickerControllerDelegate {
 public:
  virtual ~KPFloatingColorPickerControllerDelegate() = default;
  virtual void colorPickerWillChange(KPFloatingColorPicker& picker) = 0;
  virtual void colorPickerColorChanging(KPFloatingColorPicker& picker,
                                        const plat::graphics::Color& color) = 0;
  virtual void colorPickerColorChanged(KPFloatingColorPicker& picker, const plat::graphics::Color& color) = 0;
  virtual void colorPickerClosed(KPFloatingColorPicker& picker) = 0;
};
