#pragma once

// What the mask library grid reports: a mask picked in single-pick mode.

#include <cstdint>

namespace plat::ui {
class View;
}

class KPMaskBrowserViewDelegate {
 public:
  virtual ~KPMaskBrowserViewDelegate() = default;
  // `index` names the item in the library listing the grid shows.
  virtual void maskSelectedFromView(int32_t index, plat::ui::View* cell) = 0;
};
