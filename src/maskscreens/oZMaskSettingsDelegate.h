#pragma once

// What the mask settings panels and their containers tell their host (the
// mask page, the tablet tool selector or the Kova mask section).

#include <cstdint>

class oZMaskSettingsDelegate {
 public:
  virtual ~oZMaskSettingsDelegate() = default;
  // The user picked a tool in the phone sheet's strip (also the current one).
  virtual void maskToolChanged(int64_t index) = 0;
  // A setting changed that the current tool must pick up at once.
  virtual void maskParamsChanged() = 0;
  // The container's hide animation has finished; the host lets it go.
  virtual void maskContainerHidden() = 0;
};
