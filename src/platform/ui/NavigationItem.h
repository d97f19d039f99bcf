#pragma once

// What a navigation bar shows for one screen: a title (or a title view),
// bar items on either side, and the title of the back button that the
// next screen's bar shows to return here.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"

namespace plat::ui {

class View;

class NavigationItem {
 public:
  explicit NavigationItem(std::string title = {}) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }
  const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) { left_ = std::move(items); }
  const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    right_ = std::move(items);
  }
  // Empty: the title, or "Back" when there is none.
  const std::string& backButtonTitle() const { return backTitle_; }
  void setBackButtonTitle(std::string title) { backTitle_ = std::move(title); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }

 private:
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::vector<std::shared_ptr<BarButtonItem>> left_;
  std::vector<std::shared_ptr<BarButtonItem>> right_;
  std::string backTitle_;
  bool hidesBackButton_ = false;
};

}  // namespace plat::ui
