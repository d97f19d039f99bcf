#pragma once

// Lays bar button items out in a row of a bar: their views side by side
// from a starting edge, flexible spaces sharing whatever width is left.

#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace plat::ui {

class BarItemRow {
 public:
  static constexpr double kSpacing = 8;

  // Replaces the row's views in `bar` with views for `items`.
  void setItems(View& bar, std::vector<std::shared_ptr<BarButtonItem>> items, const graphics::Color& tint);
  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  // Places the views within [left, right] of the bar, vertically centred in
  // `height`; answers the width used.
  double layout(double left, double right, double height) const;
  // The view showing `item` (null for spaces and unknown items).
  std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> views_;
};

}  // namespace plat::ui
