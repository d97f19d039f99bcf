#pragma once

// What a filter panel tells whoever shows it: a control is moving (the
// record already holds the new value), and a control was released or a
// check box toggled.

class oZFilterSettingsDelegate {
 public:
  virtual ~oZFilterSettingsDelegate() = default;
  virtual void filterParamsChanging() = 0;
  virtual void filterParamsChanged() = 0;
};
