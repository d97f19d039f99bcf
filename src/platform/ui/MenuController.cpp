/*
 * Builds a row of buttons from the current items, places it near a target rectangle and lays a
 * touch catcher under it. A button leads to choose and a touch on the catcher to hideMenu. The
 * shared controller holds at most one shown menu, and a set menuView_ is what marks it as visible.
 */
#include "platform/ui/MenuController.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/TouchCatcherView.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

constexpr double kGap = 8;
constexpr double kMargin = 8;

}  // namespace

MenuController& MenuController::sharedMenuController() {
  static MenuController controller;
  return controller;
}

bool MenuController::showMenuFromViewRect(View& view, const Rect& rect) {
  Window* window = view.window();
  if (items_.empty() || !window) return false;
  if (menuView_) hideMenu();
  // The null view asks for window coordinates, in which the menu is placed.
  const Rect target = view.convertRectToView(rect, nullptr);
  auto menu = View::make<View>();
  menu->setBackgroundColor(graphics::Color{0.13, 0.13, 0.13, 0.95});
  menu->setCornerRadius(8);
  menu->setClipsToBounds(true);
  double x = 0;
  for (size_t index = 0; index < items_.size(); ++index) {
    auto button = View::make<Button>(ButtonType::Custom);
    button->setTitleForState(items_[index].title, ControlStateNormal);
    button->setTitleFont(graphics::Font::systemFont(14));
    button->setContentEdgeInsets({0, 12, 0, 12});
    button->sizeToFit();
    button->setFrame({x, 0, button->frame().width(), kItemHeight});
    // The button remembers an index, not the item, so a tap looks up whatever items_ holds by
    // then.
    button->addTargetActionForControlEvents(
        this, [this, index](Control&) { choose(index); }, ControlEventTouchUpInside);
    menu->addSubview(button);
    x += button->frame().width();
  }
  const Rect bounds = window->bounds();
  // A row wider than the window is cut: 400 points of buttons in a 320 wide window give a width of
  // 304 and a left edge of 8.
  const double width = std::min(x, bounds.width() - 2 * kMargin);
  // A target at y 30 would put the row at 30 - 8 - 36 = -14, above the margin, so it goes below
  // the target instead.
  double y = target.minY() - kGap - kItemHeight;
  if (y < bounds.minY() + kMargin) y = target.maxY() + kGap;
  const double left =
      std::clamp(target.midX() - width / 2, bounds.minX() + kMargin, bounds.maxX() - kMargin - width);
  menu->setFrame({left, y, width, kItemHeight});
  // The catcher goes in before the menu, so the buttons lie over it and get their own touches.
  catcher_ = View::make<TouchCatcherView>([this] { hideMenu(); }, bounds);
  window->addSubview(catcher_);
  window->addSubview(menu);
  menuView_ = menu;
  return true;
}

void MenuController::choose(size_t index) {
  // The items may have been replaced by a shorter list since the menu was shown.
  if (index >= items_.size()) return;
  // Copied before hiding, since a notification observer may replace items_. The action runs last,
  // so a menu it shows is not hidden again.
  auto action = items_[index].action;
  hideMenu();
  if (action) action();
}

// Does nothing when no menu is shown. Observers of the first notification still find the menu
// visible; at the second it is gone.
void MenuController::hideMenu() {
  if (!menuView_) return;
  auto& center = NotificationCenter::defaultCenter();
  center.post(kMenuControllerWillHideMenuNotification, this);
  menuView_->removeFromSuperview();
  if (catcher_) catcher_->removeFromSuperview();
  menuView_.reset();
  catcher_.reset();
  center.post(kMenuControllerDidHideMenuNotification, this);
}

}  // namespace plat::ui
