#pragma once

// The interface colours of the newer screens, each the named colour of the
// same name in the resources (see oZNamedColors.h), looked up on every call.
// A name the resources lack is logged and answers a neutral grey.

#include <string_view>

#include "platform/graphics/Color.h"

plat::graphics::Color namedAssetColor(std::string_view name);

plat::graphics::Color schemeColorPrimary();     // "schemeColorPrimary"
plat::graphics::Color schemeColorDark();        // "schemeColorDark"
plat::graphics::Color schemeColorLight();       // "schemeColorLight"
plat::graphics::Color textPrimaryColor();       // "textPrimaryColor"
plat::graphics::Color textPrimaryColor1();      // "textPrimaryColor-1"
plat::graphics::Color textPrimaryColorDark1();  // "textPrimaryColorDark-1"
plat::graphics::Color backgroundDark();         // "backgroundDark"
plat::graphics::Color backgroundLight();        // "backgroundLight"
plat::graphics::Color backgroundLighter2();     // "backgroundLighter-2"
plat::graphics::Color backgroundLighter();      // "backgroundLighter"
