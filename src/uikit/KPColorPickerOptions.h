#pragma once

#include <cstdint>

// Which controls a floating colour picker carries. The field, the swatches
// and the markers exist when at least one colour bit (hue, saturation,
// intensity) is set; the intensity strip only when all three are.
struct KPColorPickerOptions {
  static constexpr uint64_t hue = 1;
  static constexpr uint64_t saturation = 2;
  static constexpr uint64_t intensity = 4;
  static constexpr uint64_t palette = 8;
  static constexpr uint64_t alpha = 16;
  static constexpr uint64_t dropper = 32;
  static constexpr uint64_t colorBits = hue | saturation | intensity;

  uint64_t rawValue = 0;

  constexpr bool contains(uint64_t bits) const { return (rawValue & bits) == bits; }
  constexpr bool hasColorBit() const { return (rawValue & colorBits) != 0; }
  constexpr bool hasIntensityStrip() const { return contains(colorBits); }
  friend bool operator==(const KPColorPickerOptions&, const KPColorPickerOptions&) = default;
};
