#pragma once

// The interface's named colours ("schemeColorPrimary", "backgroundLight",
// "textPrimaryColorDark-1", ...), read once from resources/colors.json, where
// each is "#RRGGBB" or "#RRGGBBAA". Safe from any thread.

#include <optional>
#include <string_view>

#include "platform/graphics/Color.h"

// No colour (and a log line) for a name the resources do not hold.
std::optional<plat::graphics::Color> oZNamedColor(std::string_view name);
