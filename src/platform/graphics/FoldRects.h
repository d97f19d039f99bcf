#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace plat::graphics {

// Folds `rects` to at most `cap` (at least one) by uniting, each time, the
// two whose union adds the least area over their own: a band of small
// rectangles stays a band of a few, not its bounding box.
template <class R, class Unite, class Area>
void foldToAtMost(std::vector<R>& rects, size_t cap, Unite unite, Area area) {
  if (cap == 0) cap = 1;
  while (rects.size() > cap) {
    size_t first = 0, second = 1;
    double leastAdded = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const double added = double(area(unite(rects[i], rects[j]))) - area(rects[i]) - area(rects[j]);
        if (added < leastAdded) leastAdded = added, first = i, second = j;
      }
    rects[first] = unite(rects[first], rects[second]);
    rects.erase(rects.begin() + std::ptrdiff_t(second));
  }
}

}  // namespace plat::graphics
