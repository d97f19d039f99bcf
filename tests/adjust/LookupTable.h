#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "adjust/KPLayerAdjustLookup.h"
#include "core/oZImage.h"

// The kind's lookup image computed on the CPU; row 0, one RGBA entry per
// column (both rows must agree).
inline std::vector<std::array<uint8_t, 4>> lookupTableOf(const KPLayerAdjustLookup& adjust) {
  const auto size = adjust.lookupImageSize();
  oZImage image(int(size.width), int(size.height));
  adjust.fillLookupImage(image);
  std::vector<std::array<uint8_t, 4>> table;
  for (int x = 0; x < image.width(); ++x) {
    const uint8_t* top = image.getPixelY(x, 0);
    const uint8_t* bottom = image.getPixelY(x, image.height() - 1);
    table.push_back({top[0], top[1], top[2], top[3]});
    for (int c = 0; c < 4; ++c)
      if (top[c] != bottom[c]) table.back()[3] = 0;  // rows differ: no real entry has alpha 0
  }
  return table;
}
