#pragma once

// The bar at the top of a navigation stack: the top item's title in the
// middle, its right items on the right, and on the left its left items or,
// when there is an item below it, a back button titled after that item.
// A tap on the back button asks `onBack` (the navigation controller pops).

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/BarItemRow.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace plat::ui {

class Button;
class Label;

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
  void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated = false);
  std::shared_ptr<NavigationItem> popNavigationItem(bool animated = false);
  std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<NavigationItem> backItem() const;
  // Re-reads the top item (after its title or bar items changed).
  void reloadTopItem();

  graphics::Color tintColor() const { return tint_; }
  void setTintColor(const graphics::Color& color);
  void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  // Null while the top item shows no back button.
  const std::shared_ptr<Button>& backButton() const { return backButton_; }
  std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

 protected:
  explicit NavigationBar(Rect frame = {});

  void layoutSubviews() override;

 private:
  void ensureTitleLabel();

  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<Button> backButton_;
  BarItemRow left_;
  BarItemRow right_;
  graphics::Color tint_{0, 0.478, 1, 1};
  std::function<void()> onBack_;
};

}  // namespace plat::ui
