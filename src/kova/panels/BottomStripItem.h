#pragma once

#include <string>

// An item of a row of strip cells: its localised name and its icon's image
// name.
struct BottomStripItem {
  std::string name;
  std::string icon;
};
