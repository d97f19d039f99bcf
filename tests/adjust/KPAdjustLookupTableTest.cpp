/*
 * Checks adjustment objects through the numbers they produce. A test sets fields on an adjustment,
 * asks lookupTableOf for a table and compares its entries with a formula of the entry number or
 * with hand-worked values; the last test reads the floats written by fillParamsIntoStartIndex
 * instead. A table is held as a plain vector, so it has to be fetched again after a field changes.
 * The fixture installs a preset curve database for the length of each test, which the effect
 * presets are compared against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "LookupTable.h"
#include "adjust/KPLayerAdjustBalance.h"
#include "adjust/KPLayerAdjustBrightness.h"
#include "adjust/KPLayerAdjustColorMap.h"
#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/KPLayerAdjustEffect.h"
#include "adjust/KPLayerAdjustExposure.h"
#include "adjust/KPLayerAdjustLevels.h"
#include "adjust/KPLayerAdjustSelective.h"
#include "adjust/oZCurvePresetDB.h"

namespace {

using Table = std::vector<std::array<uint8_t, 4>>;

// Red, green and blue of entry j.
std::array<int, 3> rgb(const Table& table, int j) {
  // The bounds check of at() turns a short table into a thrown error instead of a read past its
  // end. Widening the bytes to int lets later arithmetic go below 0.
  const auto& e = table.at(size_t(j));
  return {e[0], e[1], e[2]};
}

// Every entry's colour from a formula of j.
void expectEntries(const Table& table, const std::function<std::array<int, 3>(int)>& expected) {
  // A failed ASSERT leaves only this helper, so the calling test goes on to its next statement.
  ASSERT_EQ(table.size(), 256u);
  for (int j = 0; j < 256; ++j) {
    ASSERT_EQ(rgb(table, j), expected(j)) << "entry " << j;
    ASSERT_EQ(table[size_t(j)][3], 255) << "entry " << j << ": rows differ or alpha is not 255";
  }
}

std::array<int, 3> grey(int v) {
  return {v, v, v};
}

class KPAdjustLookupTableTest : public ::testing::Test {
 protected:
  // The database is shared global state, so TearDown sets it back to null to keep one test's
  // presets from reaching the next.
  void SetUp() override { oZCurveDB::setCurveDB(std::make_shared<oZCurvePresetDB>()); }
  void TearDown() override { oZCurveDB::setCurveDB(nullptr); }
};

}  // namespace

TEST_F(KPAdjustLookupTableTest, Brightness) {
  KPLayerAdjustBrightness adjust;
  EXPECT_EQ(adjust.middlePoint(), (plat::Point{127, 128}));
  const Table neutral = lookupTableOf(adjust);
  EXPECT_EQ(rgb(neutral, 0), grey(0));
  // The middle point (127, 128) is on the curve, so column 127 gives 128 rather than 127.
  EXPECT_EQ(rgb(neutral, 127), grey(128));

  adjust.brightness = 1;
  EXPECT_NEAR(adjust.middlePoint().x, 24.6, 1e-4);
  EXPECT_NEAR(adjust.middlePoint().y, 230.4, 1e-4);
  // Column 25 is the whole column nearest to x 24.6, where the middle point puts y at 230.4; 229
  // leaves room for rounding.
  EXPECT_GE(rgb(lookupTableOf(adjust), 25)[0], 229);

  adjust.brightness = 0.5;
  adjust.contrast = 0;
  expectEntries(lookupTableOf(adjust), [](int) { return grey(128); });
  adjust.contrast = 1;  // twice the distance from 128
  // The neutral table is the base here, so its own rounding carries over: a neutral value of 100
  // becomes 2 * (100 - 128) + 128 = 72, and one of 30 becomes -68, clamped to 0.
  expectEntries(lookupTableOf(adjust),
                [&](int j) { return grey(std::clamp(2 * (rgb(neutral, j)[0] - 128) + 128, 0, 255)); });
}

TEST_F(KPAdjustLookupTableTest, Exposure) {
  KPLayerAdjustExposure adjust;
  // At 0.75 the gain is 2: entry 127 gives 254, and from entry 128 on the result is held at 255.
  const struct {
    double exposure;
    std::function<int(int)> entry;
  } cases[] = {
      {0, [](int) { return 0; }},
      {0.5, [](int j) { return j; }},
      {0.75, [](int j) { return std::min(2 * j, 255); }},
      {1, [](int) { return 255; }},  // an unbounded gain: white, black included
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exposure);
    adjust.exposure = c.exposure;
    expectEntries(lookupTableOf(adjust), [&](int j) { return grey(c.entry(j)); });
  }
}

TEST_F(KPAdjustLookupTableTest, Curve) {
  KPLayerAdjustCurve adjust;
  // The two-point diagonal repeats its next-to-last sample at 255.
  expectEntries(lookupTableOf(adjust), [](int j) { return grey(std::min(j, 254)); });
  // The lists are flat x, y pairs. Red runs from (0, 255) down to (255, 0), and the value curve
  // reaches 255 at x 128 and stays there.
  adjust.redPoints = {0, 255, 255, 0};
  adjust.valuePoints = {0, 0, 128, 255, 255, 255};
  const Table table = lookupTableOf(adjust);
  EXPECT_EQ(rgb(table, 0)[0], 255);  // red inverted, then the master saturates
  // The value curve works on the output of the channel's own curve: green 128 stays 128 in its
  // diagonal and is then raised to 255, while green 0 remains 0 in both.
  EXPECT_EQ(rgb(table, 128)[1], 255);
  EXPECT_EQ(rgb(table, 0)[1], 0);
  adjust.readParams(plat::Value::dictionary({{"objectType", 4}}));  // no curves: 0 everywhere
  expectEntries(lookupTableOf(adjust), [](int) { return grey(0); });
}

TEST_F(KPAdjustLookupTableTest, Level) {
  KPLayerAdjustLevels adjust;
  expectEntries(lookupTableOf(adjust), [&](int j) {
    // The expected value is taken from the table itself, so the comparison in expectEntries only
    // proves that green and blue equal red and that alpha is 255. The closeness to j is checked by
    // the line below.
    const int v = rgb(lookupTableOf(adjust), j)[0];
    EXPECT_LE(std::abs(v - j), 2) << j;  // a straight line, truncated twice
    return grey(v);
  });
  // Index 0 is red, in the order low, middle, high. The bounds fall on columns 0.2 * 255 = 51 and
  // 0.8 * 255 = 204, which the two loops use as their limits.
  adjust.inLevels[0] = {0.2, 0.5, 0.8};
  Table table = lookupTableOf(adjust);
  for (int j = 0; j <= 51; ++j) ASSERT_EQ(rgb(table, j)[0], 0) << j;
  for (int j = 204; j <= 255; ++j)
    ASSERT_GE(rgb(table, j)[0], 254) << j;  // the value curve ends at 254 or 255

  adjust.resetParams();
  // Index 3 acts on all three channels, so black rises to 0.2 * 255 = 51 in each of them.
  adjust.outLevels[3].low = 0.2;
  table = lookupTableOf(adjust);
  EXPECT_EQ(rgb(table, 0), grey(51));

  // Input low equal to input high: no middle point, the thresholds decide.
  adjust.resetParams();
  adjust.inLevels[1] = {0.5, 0.5, 0.5};
  table = lookupTableOf(adjust);
  // The shared threshold is 0.5 * 255 = 127.5, so 127 is the last column below it and 128 the
  // first above.
  EXPECT_EQ(rgb(table, 127)[1], 0);
  EXPECT_EQ(rgb(table, 128)[1], 255);
}

TEST_F(KPAdjustLookupTableTest, Balance) {
  KPLayerAdjustBalance adjust;
  expectEntries(lookupTableOf(adjust), [](int j) { return grey(j); });
  adjust.shadowRed = 1;
  Table table = lookupTableOf(adjust);
  // Full shadow red adds 50 at black and nothing at white, and leaves the other two channels
  // alone.
  EXPECT_EQ(rgb(table, 0), (std::array<int, 3>{50, 0, 0}));
  EXPECT_EQ(rgb(table, 255), grey(255));
  // Shadows down, midtones and highlights up: each step truncates and clamps.
  adjust.shadowRed = adjust.shadowGreen = adjust.shadowBlue = 0;
  adjust.midRed = adjust.midGreen = adjust.midBlue = 1;
  adjust.highRed = adjust.highGreen = adjust.highBlue = 1;
  EXPECT_EQ(rgb(lookupTableOf(adjust), 5), grey(1));
}

TEST_F(KPAdjustLookupTableTest, Effect) {
  KPLayerAdjustEffect adjust;
  // Effect numbers start at 1 while database rows start at 0, so effect 1 is row 0. Effect 0,
  // numbers outside the presets and a strength of 0 must all give the identity table.
  const auto preset1 = oZCurveDB::getCurveDB()->getMappingForIndex(0);
  const struct {
    int index;
    double strength;
    bool identity;
  } cases[] = {{0, 0.3, true}, {1, 0, true}, {58, 1, true}, {99, 1, true}, {-4, 1, true}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    adjust.effectIndex = c.index;
    adjust.effectStrength = c.strength;
    expectEntries(lookupTableOf(adjust), [&](int j) {
      if (c.identity) return grey(j);
      const uint8_t* p = preset1->getPixelY(j, 0);
      return std::array<int, 3>{p[0], p[1], p[2]};
    });
  }
  adjust.effectIndex = 1;
  adjust.effectStrength = 0.5;  // halfway, truncated
  // The identity is 0 at entry 0, so the result is half of the preset's own colour there: a red of
  // 28 or 29 truncates to 14.
  EXPECT_EQ(rgb(lookupTableOf(adjust), 0), (std::array<int, 3>{14, 3, 3}));
}

TEST_F(KPAdjustLookupTableTest, ColorRange) {
  KPLayerAdjustSelective adjust;
  adjust.saturation = 0.8;
  adjust.hue = 0.7;
  adjust.intensity = 0.6;
  Table table = lookupTableOf(adjust);
  ASSERT_EQ(table.size(), 512u);
  for (int a = 0; a < 256; ++a) {
    // The first 256 entries repeat one colour: 0.8 * 255 = 204, 0.7 * 255 = 178.5 truncated to
    // 178, and 0.6 * 255 = 153. The second 256 hold a weight for each hue column.
    ASSERT_EQ(table[size_t(a)], (std::array<uint8_t, 4>{204, 178, 153, 255})) << a;
    ASSERT_EQ(table[size_t(256 + a)][3], 255) << a;
  }
  // Centre hue 0 and range 0.5: a width of 64 columns around column 0,
  // counted round the circle.
  EXPECT_EQ(table[256][0], 255);
  EXPECT_EQ(table[256 + 64][0], 0);
  // Column 191 is 256 - 191 = 65 columns from column 0 when counted backwards, just outside the
  // width, while column 255 is only 1 away and nearly full.
  EXPECT_EQ(table[256 + 191][0], 0);
  EXPECT_GT(table[256 + 63][0], 0);
  EXPECT_GT(table[256 + 255][0], 250);
  // With no range even the centre column gets weight 0, and inverting turns that into 255
  // everywhere.
  adjust.range = 0;
  for (bool invert : {false, true}) {
    adjust.invert = invert;
    table = lookupTableOf(adjust);
    for (int a = 0; a < 256; ++a) ASSERT_EQ(table[size_t(256 + a)][0], invert ? 255 : 0) << a;
  }
}

TEST_F(KPAdjustLookupTableTest, ColorMap) {
  KPLayerAdjustColorMap adjust;
  const Table table = lookupTableOf(adjust);
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(rgb(table, 0), (std::array<int, 3>{255, 127, 0}));  // orange at black
  EXPECT_NEAR(rgb(table, 255)[1], 76, 1);                       // dark green at white
  EXPECT_LE(rgb(table, 255)[0], 1);
  for (const auto& entry : table) ASSERT_EQ(entry[3], 255);
}

TEST_F(KPAdjustLookupTableTest, UniformValuesLandInTheirSlotsAndLeaveTheRest) {
  KPLayerAdjustEffect effect;
  KPLayerAdjustColorMap colorMap;
  colorMap.level = 0;
  const struct {
    const KPLayerAdjust* adjust;
    std::vector<float> slots;  // from the start index; the rest must keep -1
  } cases[] = {
      {&colorMap, {-0.75f}},
      {&effect, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    std::array<float, 30> params;
    // Neither case writes -1, so a slot that still holds it was left alone. Starting at 10 leaves
    // room on both sides to catch a stray write.
    params.fill(-1);
    c.adjust->fillParamsIntoStartIndex(params.data(), 10);
    for (size_t i = 0; i < params.size(); ++i) {
      const bool written = i >= 10 && i < 10 + c.slots.size();
      EXPECT_EQ(params[i], written ? c.slots[i - 10] : -1.0f) << c.adjust->type() << " slot " << i;
    }
  }
  // The grey flag follows the comparison with 51, even beyond the table.
  for (const auto& [index, flag] : std::vector<std::pair<int, float>>{{50, 0}, {51, 1}, {64, 1}, {99, 1}}) {
    std::array<float, 10> params{};
    effect.effectIndex = index;
    effect.fillParamsIntoStartIndex(params.data(), 0);
    // The flag is the third float. Index 50 is the last without it and 51 the first with it.
    EXPECT_EQ(params[2], flag) << index;
  }
}
