#pragma once

// What the vertical and horizontal lists share: the hosting scroll view set
// up for a strip of cells (single-finger touches go on to the list, no
// zoom), the per-item created flags, and the building of the missing items
// of a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

class oZScrollView;

class oZListScaffold {
 public:
  // A new scroll view on `bounds` with the content size and resizing mask,
  // showing `offset`.
  static std::shared_ptr<oZScrollView> makeScrollView(const plat::Rect& bounds, plat::Size contentSize,
                                                      uint32_t autoresizing, plat::Point offset);
  // Calls `create` for items max(first, 0) to min(count - 1, last).
  static void buildRange(long first, long last, long count, const std::function<void(int)>& create);

  // One flag per item, all clear.
  void reset(int count);
  bool isCreated(int index) const;
  // Sets the flag, growing the flags to reach it.
  void markCreated(int index);
  void destroy(int index);

 private:
  std::vector<int> isCreated_;
};
