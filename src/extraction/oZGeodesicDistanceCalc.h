#pragma once

// Cheapest path costs over the 4-connected pixel grid from a set of seed
// pixels, a step between neighbours p and n costing |cost[n] − cost[p]| +
// 0.001. Maps are row-major, index x + y × width. Pixels that no path reaches
// keep the largest finite float.
//
// What it promises: the distances of Dijkstra's algorithm, within float
// rounding; maps whose size is not width × height, and seeds outside the grid,
// are refused with a log line (nothing, or nothing for that seed, is written).

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class oZGeodesicDistanceCalc {
 public:
  // Every non-zero byte of `seedMask` is a seed (gathered column by column).
  static void GeodesicDistanceMap2(std::span<const uint8_t> seedMask, std::span<const float> cost, int width,
                                   int height, std::span<float> distance);
  // Seeds as (x, y).
  static void GeodesicDistanceMap(const std::vector<std::pair<int, int>>& seeds, std::span<const float> cost,
                                  int width, int height, std::span<float> distance);
};
