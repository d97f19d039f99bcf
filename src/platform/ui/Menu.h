/*
 * Holds a title and an ordered list of shared actions, both given at construction and read through
 * const accessors, with no setter to change them.
 */
#pragma once

// A context menu: an optional title over a list of actions.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/MenuAction.h"

namespace plat::ui {

class Menu {
 public:
  Menu(std::string title, std::vector<std::shared_ptr<MenuAction>> children)
      : title_(std::move(title)), children_(std::move(children)) {}
  static std::shared_ptr<Menu> menuWithTitleChildren(std::string title,
                                                     std::vector<std::shared_ptr<MenuAction>> children) {
    return std::make_shared<Menu>(std::move(title), std::move(children));
  }

  const std::string& title() const { return title_; }
  // The list is read-only but the actions are not: through these pointers a caller can still
  // change an action's attributes.
  const std::vector<std::shared_ptr<MenuAction>>& children() const { return children_; }

 private:
  std::string title_;
  std::vector<std::shared_ptr<MenuAction>> children_;
};

}  // namespace plat::ui
