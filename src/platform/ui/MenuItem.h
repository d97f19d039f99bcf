#pragma once

#include <functional>
#include <string>

namespace plat::ui {

// An entry of the edit menu.
struct MenuItem {
  std::string title;
  std::function<void()> action;
};

}  // namespace plat::ui
