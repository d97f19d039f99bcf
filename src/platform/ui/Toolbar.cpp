/*
 * Keeps the bar's tint and hands item placement to a BarItemRow.
 */
#include "platform/ui/Toolbar.h"

namespace plat::ui {

Toolbar::Toolbar(Rect frame) : View(frame) {
  setBackgroundColor(graphics::Color{0.97, 0.97, 0.97, 1});
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool /*animated*/) {
  row_.setItems(*this, std::move(items), tint_);
}

void Toolbar::setTintColor(const graphics::Color& color) {
  tint_ = color;
  // Setting the same items again gives the row the new tint; the by-value parameter takes a copy
  // of its list.
  setItems(row_.items());
}

void Toolbar::layoutSubviews() {
  row_.layout(BarItemRow::kSpacing, bounds().width() - BarItemRow::kSpacing, bounds().height());
}

}  // namespace plat::ui
