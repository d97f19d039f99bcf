/*
 * Turns a size and a style into a font: the style picks a face name from its family's table, and
 * faceOrSystem loads that face or falls back to the system font. The versions that take a plain
 * number go through checkedStyle first, so an out-of-range number never becomes a table index.
 */
#include "kova/panels/SchemeFont.h"

#include <array>

#include "platform/foundation/Invariant.h"
#include "platform/foundation/Log.h"

using plat::graphics::Font;

namespace {

// Indexed by the raw value of KPSchemeStyle, so both tables must keep the enum's order:
// mediumItalic is 6 and selects the seventh entry. A misplaced entry would silently give the wrong
// face.
constexpr std::array<std::string_view, 8> kSchemeFaces = {
    "Poppins-Light",       "Poppins-Regular", "Poppins-Medium",       "Poppins-Bold",
    "Poppins-LightItalic", "Poppins-Italic",  "Poppins-MediumItalic", "Poppins-BoldItalic"};
constexpr std::array<std::string_view, 8> kFixedFaces = {
    "OpenSans-Light",       "OpenSans-Regular", "OpenSans-Medium",       "OpenSans-Bold",
    "OpenSans-LightItalic", "OpenSans-Italic",  "OpenSans-MediumItalic", "OpenSans-BoldItalic"};

Font faceOrSystem(std::string_view face, double size) {
  if (auto font = Font::named(face, size)) return *font;
  plat::logError("Unexpected error : no font face \"{}\" nor a stand-in; the system font is used", face);
  return Font::systemFont(size);
}

KPSchemeStyle checkedStyle(int rawValue, std::string_view caller) {
  if (const auto style = schemeStyleFromRawValue(rawValue)) return *style;
  plat::reportInvariant(caller, "style {} is not one of the eight scheme styles", rawValue);
  return schemeFontDefaultStyle;
}

}  // namespace

std::optional<KPSchemeStyle> schemeStyleFromRawValue(int rawValue) {
  // Tested before the cast: 7 gives boldItalic, while -1 and 8 give nothing.
  if (rawValue < 0 || rawValue >= static_cast<int>(kSchemeFaces.size())) return std::nullopt;
  return static_cast<KPSchemeStyle>(rawValue);
}

std::string_view schemeFaceName(KPSchemeStyle style) {
  // There is no range check here, so a number must come through schemeStyleFromRawValue rather
  // than a bare cast.
  return kSchemeFaces[static_cast<size_t>(style)];
}

std::string_view fixedFaceName(KPSchemeStyle style) {
  return kFixedFaces[static_cast<size_t>(style)];
}

Font schemeFont(double size, KPSchemeStyle style) {
  return faceOrSystem(schemeFaceName(style), size);
}

Font fixedFont(double size, KPSchemeStyle style) {
  return faceOrSystem(fixedFaceName(style), size);
}

Font schemeFontOfSizeStyle(double size, int style) {
  return schemeFont(size, checkedStyle(style, "schemeFontOfSizeStyle"));
}

Font fixedFontOfSizeStyle(double size, int style) {
  return fixedFont(size, checkedStyle(style, "fixedFontOfSizeStyle"));
}
