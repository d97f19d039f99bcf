#pragma once

// What the five-tab bar tells the classic screen: another tab was chosen, or
// the highlighted one was touched again (both with the tab index, 0 to 4).

class oZBottomTabBarDelegate {
 public:
  virtual ~oZBottomTabBarDelegate() = default;
  virtual void bottomBarItemSelected(int index) = 0;
  virtual void bottomBarItemTapped(int index) = 0;
};
