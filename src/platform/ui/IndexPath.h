#pragma once

// The place of an item in a sectioned list: section, then item (a table's
// row is its item). Ordered by section, then item.

#include <compare>
#include <cstdint>

namespace plat::ui {

struct IndexPath {
  int64_t section = 0;
  int64_t item = 0;

  static IndexPath forItemInSection(int64_t item, int64_t section) { return {section, item}; }
  static IndexPath forRowInSection(int64_t row, int64_t section) { return {section, row}; }
  int64_t row() const { return item; }

  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace plat::ui
