/*
 * Answers interface colours by resource name, through one small function per colour. All of them
 * go through namedAssetColor, which alone decides what a missing name gives.
 */
#include "kova/panels/SchemeColors.h"

#include "core/oZNamedColors.h"

using plat::graphics::Color;

// The fallback is opaque, so callers can draw with the result without checking for a miss.
Color namedAssetColor(std::string_view name) {
  // oZNamedColor logs the missing name.
  return oZNamedColor(name).value_or(Color{0.5, 0.5, 0.5, 1});
}

Color schemeColorPrimary() {
  return namedAssetColor("schemeColorPrimary");
}
Color schemeColorDark() {
  return namedAssetColor("schemeColorDark");
}
Color schemeColorLight() {
  return namedAssetColor("schemeColorLight");
}
Color textPrimaryColor() {
  return namedAssetColor("textPrimaryColor");
}
Color textPrimaryColor1() {
  // The resource name has a hyphen, which a C++ identifier cannot carry.
  return namedAssetColor("textPrimaryColor-1");
}
Color textPrimaryColorDark1() {
  return namedAssetColor("textPrimaryColorDark-1");
}
Color backgroundDark() {
  return namedAssetColor("backgroundDark");
}
Color backgroundLight() {
  return namedAssetColor("backgroundLight");
}
Color backgroundLighter2() {
  return namedAssetColor("backgroundLighter-2");
}
Color backgroundLighter() {
  return namedAssetColor("backgroundLighter");
}
