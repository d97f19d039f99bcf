#include <gtest/gtest.h>

#include <thread>

#include "adjust/oZCurvePresetDB.h"
#include "core/oZImage.h"

TEST(oZCurvePresetDBTest, TheGivenPresetsAnswerTheirMapsAndTheOthersNothing) {
  oZCurvePresetDB table;
  EXPECT_EQ(table.numberOfCurves(), 64);
  EXPECT_EQ(table.grayCurveIndex(), 51);
  std::vector<int> present;
  for (int i = -1; i <= 64; ++i)
    if (table.getMappingForIndex(i)) present.push_back(i);
  EXPECT_EQ(present, (std::vector<int>{0, 1, 34, 45, 50, 55, 63}));

  const auto map0 = table.getMappingForIndex(0);
  ASSERT_EQ(map0->size(), (plat::Size{256, 1}));
  const uint8_t* entry0 = map0->getPixelY(0, 0);
  EXPECT_EQ((std::array<int, 4>{entry0[0], entry0[1], entry0[2], entry0[3]}),
            (std::array<int, 4>{28, 7, 7, 0}));
  EXPECT_EQ(table.getMappingForIndex(0), map0);  // kept
  // The one preset with a master curve of its own, at its control point.
  EXPECT_EQ(table.getMappingForIndex(55)->getPixelY(62, 0)[3], 26);
  // The master applies after the channel curve: blue of preset 45 starts at 126.
  EXPECT_EQ(table.getMappingForIndex(45)->getPixelY(0, 0)[2], 126);
}

TEST(oZCurvePresetDBTest, FirstRequestsFromTwoThreadsShareOneMap) {
  for (int round = 0; round < 20; ++round) {
    oZCurvePresetDB table;
    std::shared_ptr<oZImage> a, b;
    std::thread other([&] { a = table.getMappingForIndex(34); });
    b = table.getMappingForIndex(34);
    other.join();
    ASSERT_EQ(a, b);
  }
}
