#pragma once

// The JSON spellings of colours ([r, g, b, a], integers 0..255), points and
// sizes ([x, y] as single-precision numbers) and text alignment ("left",
// "center", "right") shared by every JSON document of the program, so that
// all of them read and write these values the same way. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class KPFormatUtil {
 public:
  static plat::Value arrayFromColor(const plat::graphics::Color& color);
  // Nothing for a value that is no array or has fewer than three elements;
  // alpha is 1 without a fourth element.
  static std::optional<plat::graphics::Color> colorFromArray(const plat::Value& array);

  static plat::Value arrayFromPoint(const plat::Point& point);
  // (0, 0) unless the array has exactly two elements.
  static plat::Point pointFromArray(const plat::Value& array);
  static plat::Value arrayFromSize(const plat::Size& size);
  static plat::Size sizeFromArray(const plat::Value& array);

  // Natural and justified text is written as "center".
  static std::string textAlignmentToString(plat::graphics::TextAlignment alignment);
  // Exact, case-sensitive; anything unknown is centred.
  static plat::graphics::TextAlignment stringToTextAlignment(std::string_view text);
};
