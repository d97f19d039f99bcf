/*
 * Checks the distance maps of oZGeodesicDistanceCalc, where a move to one of four neighbours costs
 * the cost difference plus 0.001. Random maps are compared with a slow reference search kept here,
 * while flat and walled maps are compared with distances worked out by hand. Seeds go in either as
 * a mask with one byte per pixel or as a list of (x, y) pairs, and the result lands in a buffer
 * that the caller has already sized. Refused input is recognised by that buffer keeping its old
 * contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "extraction/oZGeodesicDistanceCalc.h"

namespace {

// Value of a pixel that no seed reaches. The last test compares with it exactly, so the calculator
// and the reference must use the same number.
constexpr float kFar = std::numeric_limits<float>::max();

// Plain Dijkstra's algorithm with a binary heap, the step rounded as the
// calculator rounds it.
std::vector<float> dijkstra(const std::vector<std::pair<int, int>>& seeds, const std::vector<float>& cost,
                            int w, int h) {
  std::vector<float> distance(cost.size(), kFar);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  for (const auto& [x, y] : seeds) {
    distance[size_t(y * w + x)] = 0;
    heap.push({0.0f, y * w + x});
  }
  while (!heap.empty()) {
    const auto [d, p] = heap.top();
    heap.pop();
    // The heap cannot lower an entry in place, so a pixel may be queued several times. A copy
    // longer than the stored distance is out of date and is dropped.
    if (d > distance[size_t(p)]) continue;
    const int x = p % w;
    const int y = p / w;
    for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x, y + 1}, {x + 1, y}, {x, y - 1}}) {
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const int n = ny * w + nx;
      // A step is at least 0.001 and so positive, which makes a pixel's distance final once it is
      // popped with its current value.
      const float step =
          static_cast<float>(std::fabs(double(cost[size_t(n)]) - double(cost[size_t(p)])) + 0.001);
      if (d + step < distance[size_t(n)]) {
        distance[size_t(n)] = d + step;
        heap.push({d + step, n});
      }
    }
  }
  return distance;
}

TEST(GeodesicDistanceTest, MatchesDijkstraOnRandomCosts) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int trial = 0; trial < 6; ++trial) {
    const int w = 20 + int(random() % 60);
    const int h = 20 + int(random() % 60);
    std::vector<float> cost(size_t(w * h));
    // Smooth costs with a few sharp steps, as likelihood maps have.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        cost[size_t(y * w + x)] = 0.5f + 0.3f * std::sin(x * 0.3f + trial) * std::cos(y * 0.2f) +
                                  (x > w / 2 ? 0.2f : 0) * unit(random);
    }
    // The same seeds are kept in two forms: the mask for the calculator and the list for the
    // reference.
    std::vector<uint8_t> mask(cost.size(), 0);
    std::vector<std::pair<int, int>> seeds;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        if (random() % 97 == 0) {
          mask[size_t(y * w + x)] = 1;
          seeds.push_back({x, y});
        }
      }
    }
    const std::vector<float> expected = dijkstra(seeds, cost, w, h);
    std::vector<float> fromMask(cost.size());
    oZGeodesicDistanceCalc::GeodesicDistanceMap2(mask, cost, w, h, fromMask);
    for (size_t i = 0; i < cost.size(); ++i) {
      // The tolerance is absolute up to a distance of 1 and relative above it, because rounding
      // errors add up along a path.
      ASSERT_NEAR(fromMask[i], expected[i], 1e-5f * std::max(1.0f, expected[i])) << "pixel " << i;
    }
  }
}

TEST(GeodesicDistanceTest, FlatCostsGiveCityBlockDistancesAndStepsAddTheirHeight) {
  const int w = 50;
  const int h = 30;
  std::vector<float> cost(size_t(w * h), 0.25f);
  std::vector<float> distance(cost.size());
  oZGeodesicDistanceCalc::GeodesicDistanceMap({{7, 11}}, cost, w, h, distance);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float cityBlock = float(std::abs(x - 7) + std::abs(y - 11));
      // The far corner (49, 29) is 42 + 18 = 60 steps away, giving 0.06. The tolerance grows with
      // the steps as well.
      ASSERT_NEAR(distance[size_t(y * w + x)], 0.001f * cityBlock, 1e-6f * cityBlock + 1e-9f);
    }
  }
  // A wall of cost 0.8 right of column 20, open below row 25: crossing costs
  // the step up; the way around is taken where it is cheaper.
  for (int y = 0; y < 25; ++y) {
    for (int x = 21; x < w; ++x) cost[size_t(y * w + x)] = 0.8f;
  }
  oZGeodesicDistanceCalc::GeodesicDistanceMap({{7, 11}}, cost, w, h, distance);
  // Pixel (21, 11) is 14 steps away, the last one climbing from 0.25 to 0.8: 0.014 + 0.55 = 0.564.
  EXPECT_NEAR(distance[size_t(11 * w + 21)], 0.001f * 14 + 0.55f, 1e-5f);
  // Pixel (40, 29) can be reached below the wall without a detour, so its 51 steps cost only
  // 0.051.
  EXPECT_NEAR(distance[size_t(29 * w + 40)], 0.001f * (33 + 18), 1e-5f);
}

TEST(GeodesicDistanceTest, RefusesMapsOfTheWrongSizeAndSeedsOutside) {
  std::vector<float> cost(12, 0.5f);
  std::vector<float> distance(12, -1.0f);
  // 4 x 4 needs 16 values but 12 are given, so the -1 fill must survive.
  oZGeodesicDistanceCalc::GeodesicDistanceMap({{0, 0}}, cost, 4, 4, distance);
  for (float d : distance) EXPECT_EQ(d, -1.0f);
  oZGeodesicDistanceCalc::GeodesicDistanceMap2(std::vector<uint8_t>(11, 1), cost, 4, 3, distance);
  for (float d : distance) EXPECT_EQ(d, -1.0f);
  oZGeodesicDistanceCalc::GeodesicDistanceMap({}, {}, 0, 5, {});

  // A seed outside is left out; with no seed nothing is reached.
  oZGeodesicDistanceCalc::GeodesicDistanceMap({{4, 0}, {-1, 2}}, cost, 4, 3, distance);
  // On a map 4 wide these seeds would compute to indices 4 and 7, both inside the array, so x and
  // y have to be checked separately. Unlike a refusal, this call does overwrite the buffer.
  for (float d : distance) EXPECT_EQ(d, kFar);
  oZGeodesicDistanceCalc::GeodesicDistanceMap({{4, 0}, {3, 2}}, cost, 4, 3, distance);
  EXPECT_EQ(distance[11], 0);
  // From (3, 2) to (0, 0) is 3 + 2 steps of 0.001.
  EXPECT_NEAR(distance[0], 0.005f, 1e-7f);
}

}  // namespace
