#pragma once

// The rows of the two small layer menus (add-layer and layer-info): a clear
// row whose selected background takes the scheme colour, a title in Verdana
// 14 at the left and a square icon near the right edge, vertically centred.

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace plat::ui {
class TableView;
class TableViewCell;
}  // namespace plat::ui

class KPLayerMenuCells {
 public:
  static constexpr int kIconTag = 2;
  static constexpr int kTitleTag = 3;
  static constexpr const char* kReuseIdentifier = "Cell";

  struct Style {
    double iconSide = 24;
    plat::Size selectedBackground;  // empty: the row's bounds
  };
  // Registers the row factory with the table, for rows of its row height.
  static void registerWith(plat::ui::TableView& table, Style style);
  static void fill(plat::ui::TableViewCell& cell, const std::string& title, const std::string& image);
};
