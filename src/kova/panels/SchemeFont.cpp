#include "kova/panels/SchemeFont.h"

#include <array>
#include <string_view>

plat::graphics::Font schemeFontOfSizeStyle(double size, int style) {
  static constexpr std::array<std::string_view, 8> kFaces = {
      "Poppins-Light",       "Poppins-Regular", "Poppins-Medium",       "Poppins-Bold",
      "Poppins-LightItalic", "Poppins-Italic",  "Poppins-MediumItalic", "Poppins-BoldItalic"};
  const std::string_view face =
      style >= 0 && style < static_cast<int>(kFaces.size()) ? kFaces[style] : kFaces[1];
  return plat::graphics::Font::namedOrSystem(face, size);
}
