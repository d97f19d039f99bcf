#pragma once

// Files dragged from the desktop over a view: their paths and where the
// pointer is (window coordinates).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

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
  // The extensions of the image files a drop can bring (lower case, with the dot).
  static const std::vector<std::string>& imageExtensions();
  bool canLoadImages() const { return hasItemsWithExtensions(imageExtensions()); }
  // Decodes each image item upright on a global queue and hands it to
  // `loaded` on the main queue; an item that cannot be read is logged and
  // handed to `unreadable` (when given) on the main queue.
  void loadImages(std::function<void(graphics::Image)> loaded,
                  std::function<void(const std::filesystem::path&)> unreadable = {}) const;

 private:
  std::vector<std::filesystem::path> items_;
  Point location_;
};

}  // namespace plat::ui
