#pragma once

// A set of context buttons the Kova main screen shows beside its canvas:
// left buttons 1 to 3 and right buttons 1 to 3, each with an optional icon
// name, title and colour.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"

class KPContextButtonDelegate;

struct KPContextButtonSet {
  struct Button {
    std::optional<std::string> iconName;
    std::optional<std::string> title;
    std::optional<plat::graphics::Color> color;
  };
  int64_t ID = 0;
  std::weak_ptr<KPContextButtonDelegate> delegate;
  std::array<Button, 3> left;
  std::array<Button, 3> right;
};
