#pragma once

#include "core/oZColorFunctions.h"

// How the rainbow panel and the palette grid report a colour to their owner.
// Being told of a touch outside is optional: an owner that wants it answers
// true from handlesColorPickerTouchedOutside().
class oZColorPickerInternalDelegate {
 public:
  virtual ~oZColorPickerInternalDelegate() = default;
  virtual void colorChanging(const oZRGBAColor& color) = 0;
  virtual void colorChanged(const oZRGBAColor& color) = 0;
  virtual bool handlesColorPickerTouchedOutside() const { return false; }
  virtual void colorPickerTouchedOutside() {}
};
