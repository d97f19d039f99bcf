#pragma once

#include <cstdint>

class KPInputSelectorDelegate {
 public:
  virtual ~KPInputSelectorDelegate() = default;
  // The type bit of the source the user picked.
  virtual void selectInputType(uint64_t type) = 0;
};
