#pragma once

// The edit menu: a row of items shown above (or, without room, below) a
// target rectangle of a view, in the key window. Choosing an item hides the
// menu and runs the item's action; so does any tap elsewhere, without an
// action. Hiding is posted before and after. Main thread only.

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/MenuItem.h"

namespace plat::ui {

class View;

inline constexpr const char* kMenuControllerWillHideMenuNotification = "MenuControllerWillHideMenu";
inline constexpr const char* kMenuControllerDidHideMenuNotification = "MenuControllerDidHideMenu";

class MenuController {
 public:
  static constexpr double kItemHeight = 36;

  static MenuController& sharedMenuController();

  const std::vector<MenuItem>& menuItems() const { return items_; }
  void setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }
  // False (nothing shown) without items or outside a window.
  bool showMenuFromViewRect(View& view, const Rect& rect);
  void hideMenu();
  bool isMenuVisible() const { return menuView_ != nullptr; }
  // The shown menu's view (tests find its items by title).
  const std::shared_ptr<View>& menuView() const { return menuView_; }

 private:
  MenuController() = default;
  void choose(size_t index);

  std::vector<MenuItem> items_;
  std::shared_ptr<View> menuView_;
  std::shared_ptr<View> catcher_;
};

}  // namespace plat::ui
