#pragma once

// The scheme font of the second interface: the Poppins face of a style at a
// size. Styles 0 Light, 1 Regular, 2 Medium, 3 Bold, 4 LightItalic, 5 Italic,
// 6 MediumItalic, 7 BoldItalic; any other style is Regular.

#include "platform/graphics/Font.h"

plat::graphics::Font schemeFontOfSizeStyle(double size, int style);
