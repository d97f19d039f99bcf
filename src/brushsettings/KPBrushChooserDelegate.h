#pragma once

// What the brush designer tells the panel that opened it about the user
// presets of its library.
class KPBrushChooserDelegate {
 public:
  virtual ~KPBrushChooserDelegate() = default;
  // A user preset was saved; the store holds its values.
  virtual void settingsAdded() = 0;
  // User presets were deleted together with a custom tip.
  virtual void settingsRemoved() = 0;
};
