#pragma once

// The parameter record of the text-to-image functions (oZUtility): what
// they draw (text, font, colours, shadow, alignment, spacing) and the
// placement fields that the older text path fills and nothing reads
// (relSize, relOffset, angle, alpha, borderColor, borderThickness,
// transparecny). A plain value.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

struct oZAddTextData {
  // The stored alignment numbers: 0 left, 1 centre, 2 right (others left).
  static constexpr plat::graphics::TextAlignment alignmentForNumber(int64_t number) {
    if (number == 1) return plat::graphics::TextAlignment::Center;
    if (number == 2) return plat::graphics::TextAlignment::Right;
    return plat::graphics::TextAlignment::Left;
  }

  plat::Size relSize;
  plat::Point relOffset;
  float angle = 0;
  float alpha = 0;
  std::string text;
  std::string fontName;  // may name no installed font: the system font stands in
  // Font size over the image's width (the older path's label).
  float relFontSize = 0;
  plat::graphics::Color textColor = plat::graphics::Color::black();
  std::optional<plat::graphics::Color> borderColor;
  int32_t borderThickness = 0;
  std::optional<plat::graphics::Color> backgroundColor;
  std::optional<plat::graphics::Color> shadowColor;
  plat::Size shadowOffset;  // points, y downwards
  plat::graphics::TextAlignment alignment = plat::graphics::TextAlignment::Left;
  int32_t transparecny = 0;
  // Letter and line spacing of the multi-line image: 0.5 and 0.1 add none.
  float spaceX = 0;
  float spaceY = 0;
};
