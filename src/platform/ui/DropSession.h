#pragma once

// Files dragged from the desktop over a view: their paths and where the
// pointer is (window coordinates).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace plat::ui {

class View;

class DropSession {
 public:
  DropSession(std::vector<std::filesystem::path> items, Point locationInWindow)
      : items_(std::move(items)), location_(locationInWindow) {}

  const std::vector<std::filesystem::path>& items() const { return items_; }
  Point locationInView(const View* view) const;
  // Whether some item has one of these extensions (lower case, with the dot).
  bool hasItemsWithExtensions(const std::vector<std::string>& extensions) const;
  // The items with one of these extensions.
  std::vector<std::filesystem::path> itemsWithExtensions(const std::vector<std::string>& extensions) const;

 private:
  std::vector<std::filesystem::path> items_;
  Point location_;
};

}  // namespace plat::ui
