#pragma once

// One lookup per colour channel: entry i of a table is the new level of level
// i (0..255). Colour matching keeps one per colour space.

#include <array>

struct KPHistogramMap {
  using Table = std::array<int, 256>;

  Table mapParam1{};
  Table mapParam2{};
  Table mapParam3{};

  Table& table(int channel) { return channel == 0 ? mapParam1 : channel == 1 ? mapParam2 : mapParam3; }
  const Table& table(int channel) const {
    return channel == 0 ? mapParam1 : channel == 1 ? mapParam2 : mapParam3;
  }
  bool operator==(const KPHistogramMap&) const = default;
};
