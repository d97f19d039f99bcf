#pragma once

// The one colour picker a panel may have open: opened above the panel with a
// starting colour, at most one at a time, and faded out and let go when it
// asks to close.

#include <memory>

#include "core/oZColorFunctions.h"

class KPColorPicker;
class KPColorPickerDelegate;

class KPColorPickerHolder {
 public:
  // Shows a picker `above` points above the bottom, starting at `color`
  // (alpha 255), reporting to `delegate`; false while one is already open.
  bool open(const std::shared_ptr<KPColorPickerDelegate>& delegate, int above, const oZRGBAColor& color);
  // Fades the open picker out over `duration` seconds, then removes it.
  void close(double duration);
  const std::shared_ptr<KPColorPicker>& picker() const { return picker_; }

 private:
  std::shared_ptr<KPColorPicker> picker_;
};
