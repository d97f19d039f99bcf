/*
 * Declares a view that stores a tint and leaves its items, their layout and the lookup of their
 * views to a BarItemRow.
 */
#pragma once

// A bar of items along the bottom (or top) of a screen.

#include <memory>
#include <vector>

#include "platform/ui/BarItemRow.h"
#include "platform/ui/View.h"

namespace plat::ui {

class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return row_.items(); }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  graphics::Color tintColor() const { return tint_; }
  void setTintColor(const graphics::Color& color);
  std::shared_ptr<View> viewForItem(const BarButtonItem* item) const { return row_.viewForItem(item); }

 protected:
  explicit Toolbar(Rect frame = {});

  void layoutSubviews() override;

 private:
  BarItemRow row_;
  // Applies to items set before setTintColor is called; a later change must go through
  // setTintColor to reach the row.
  graphics::Color tint_{0, 0.478, 1, 1};
};

}  // namespace plat::ui
