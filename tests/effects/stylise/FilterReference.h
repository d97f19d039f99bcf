#pragma once

// The saved colour filter on the CPU, written out plainly from its formulas:
// grey, hue turn, saturation, then the lookup table (levels, gains,
// inversion, effect preset, tone curves), for straight RGBA8 pixels. The
// blur is left out. The GPU samples the table with linear filtering, so
// results agree to within a couple of levels.

#include <array>
#include <cstdint>

class KPActiveFilter;
class oZImage;

namespace filterref {

using Table = std::array<std::array<int, 3>, 256>;

// The lookup table: red, green and blue for every level.
Table lookupTable(const KPActiveFilter& filter);
// The filtered colour of one straight pixel; alpha stays.
std::array<uint8_t, 4> filterPixel(const KPActiveFilter& filter, const Table& table,
                                   const std::array<uint8_t, 4>& pixel);
// Every pixel of the image through the filter.
void filterImage(const KPActiveFilter& filter, oZImage& image);

}  // namespace filterref
