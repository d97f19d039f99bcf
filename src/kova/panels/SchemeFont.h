#pragma once

// The two interface font families of the newer screens: the scheme family
// (Poppins) and a fixed second family (OpenSans), each in eight styles.
// Faces come through the font stand-in table; a face that cannot be found
// is logged and the system font of the same size is used instead.

#include <optional>
#include <string_view>

#include "platform/graphics/Font.h"

enum class KPSchemeStyle : int {
  light = 0,
  regular = 1,
  medium = 2,
  bold = 3,
  lightItalic = 4,
  italic = 5,
  mediumItalic = 6,
  boldItalic = 7,
};

inline constexpr KPSchemeStyle schemeFontDefaultStyle = KPSchemeStyle::regular;

// The style of a raw value; none outside 0 to 7.
std::optional<KPSchemeStyle> schemeStyleFromRawValue(int rawValue);

// The PostScript names the styles select.
std::string_view schemeFaceName(KPSchemeStyle style);
std::string_view fixedFaceName(KPSchemeStyle style);

plat::graphics::Font schemeFont(double size, KPSchemeStyle style = schemeFontDefaultStyle);
plat::graphics::Font fixedFont(double size, KPSchemeStyle style);

// The same with the style as a raw value, for callers that keep it as a
// number. A value outside 0 to 7 is a caller's fault: it is reported and
// the regular style is used.
plat::graphics::Font schemeFontOfSizeStyle(double size, int style);
plat::graphics::Font fixedFontOfSizeStyle(double size, int style);
