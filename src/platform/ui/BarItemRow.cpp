/*
 * Keeps items and their views in two lists that share one index, with a null view standing for
 * each space. setItems fills both lists, and layout then walks them twice: once to add up the
 * widths that are fixed, once to place the views.
 */
#include "platform/ui/BarItemRow.h"

#include <algorithm>

namespace plat::ui {

void BarItemRow::setItems(View& bar, std::vector<std::shared_ptr<BarButtonItem>> items,
                          const graphics::Color& tint) {
  // Old views go before new ones are made, since a custom view may be in both sets and would
  // otherwise be taken out again.
  for (const auto& view : views_) {
    if (view) view->removeFromSuperview();
  }
  items_ = std::move(items);
  views_.clear();
  for (const auto& item : items_) {
    auto view = item->makeView(tint);
    if (view) bar.addSubview(view);
    if (view && item->keyCommandRole()) KeyCommands::setRole(view, *item->keyCommandRole());
    // Nulls are stored too, or the indices of the two lists would drift apart.
    views_.push_back(view);
  }
  bar.setNeedsLayout();
}

double BarItemRow::layout(double left, double right, double height) const {
  double fixed = 0;
  int flexible = 0;
  for (size_t index = 0; index < items_.size(); ++index) {
    const auto& item = *items_[index];
    if (item.systemItem() == BarButtonSystemItem::FlexibleSpace) {
      ++flexible;
    } else if (item.systemItem() == BarButtonSystemItem::FixedSpace) {
      fixed += item.width();
    } else if (views_[index]) {
      fixed += views_[index]->frame().width() + kSpacing;
    }
  }
  // With 320 of room, two views 92 wide (100 each with spacing) and two flexible spaces, each
  // space gets (320 - 200) / 2 = 60. An overfull row gives 0 and runs past `right`.
  const double share = flexible > 0 ? std::max(0.0, right - left - fixed) / flexible : 0;
  double x = left;
  for (size_t index = 0; index < items_.size(); ++index) {
    const auto& item = *items_[index];
    if (item.systemItem() == BarButtonSystemItem::FlexibleSpace) {
      x += share;
    } else if (item.systemItem() == BarButtonSystemItem::FixedSpace) {
      x += item.width();
    } else if (const auto& view = views_[index]) {
      const Size size = view->frame().size;
      view->setFrame({x, (height - size.height) / 2, size.width, size.height});
      x += size.width + kSpacing;
    }
  }
  return x - left;
}

std::shared_ptr<View> BarItemRow::viewForItem(const BarButtonItem* item) const {
  for (size_t index = 0; index < items_.size(); ++index) {
    if (items_[index].get() == item) return views_[index];
  }
  return nullptr;
}

}  // namespace plat::ui
