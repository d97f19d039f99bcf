#pragma once

#include "core/oZColorFunctions.h"

// The caller of the classic colour picker. Every intermediate change while a
// finger moves is a "changing"; each finished choice one "changed". Being
// asked to close is optional: a caller that wants it answers true from
// handlesColorPickerClosed(), and then closes and lets go of the picker.
class KPColorPickerDelegate {
 public:
  virtual ~KPColorPickerDelegate() = default;
  virtual void colorPickerColorChanging(const oZRGBAColor& color) = 0;
  virtual void colorPickerColorChanged(const oZRGBAColor& color) = 0;
  virtual bool handlesColorPickerClosed() const { return false; }
  virtual void colorPickerClosed() {}
};
