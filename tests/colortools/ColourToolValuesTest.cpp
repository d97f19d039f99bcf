// The values the colour tools hand their shaders: the blocks' bytes, the
// CPU tables and the parameter reader (dictionary key, else the store).

#include <cstring>
#include <numbers>

#include "colortools/ColourToolFixture.h"
#include "colortools/KPBalanceFilter.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPColorizeFilter.h"
#include "colortools/KPTargetedAdjustFilter.h"
#include "colortools/KPTemperatureFilter.h"
#include "features/oZFeatureSettingsStore.h"

namespace {

using colourtest::store;

// memcpy lets the offset be unaligned and keeps clear of the aliasing rules that a pointer cast
// would break. Nothing here checks the range, so offset + 4 must not pass the end of bytes.
float floatAt(const std::vector<uint8_t>& bytes, size_t offset) {
  float value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

}  // namespace

// Each row gives the two inputs, the target colour, and that colour as hue, saturation and
// lightness in steps of 1/255. The lightness is the midpoint of the largest and smallest channel:
// (255 + 127) / 2 = 191 in the second row, (255 + 32) / 2 = 143.5, held as 143, in the third.
TEST_F(ColourToolTest, TemperatureTargetsAndStrengths) {
  struct Row {
    float t, n;
    oZRGBAColor target;
    int h, s, l;
    float strength;
  };
  // The neutral pair 0.5, 0.5 must give strength 0, so that its white target tints nothing. The
  // other two rows sit at the ends of the range and share 0.45.
  const std::vector<Row> rows{
      {0.5f, 0.5f, {{255, 255, 255, 255}}, 0, 0, 255, 0},
      {0, 0.5f, {{127, 191, 255, 255}}, 148, 255, 191, 0.45f},
      {1, 1, {{255, 32, 64, 255}}, 249, 255, 143, 0.45f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "t " << row.t << " n " << row.n);
    EXPECT_EQ(KPTemperatureFilter::targetColor(row.t, row.n), row.target);
    const auto block = KPTemperatureFilter::blockFor(row.t, row.n);
    EXPECT_FLOAT_EQ(block.strength, row.strength);
    EXPECT_FLOAT_EQ(block.hue, float(row.h / 255.0));
    EXPECT_FLOAT_EQ(block.saturation, float(row.s / 255.0));
    EXPECT_FLOAT_EQ(block.lightness, float(row.l / 255.0));
  }
}

// Each key on its own: the dictionary's when it holds the key, else the store's.
TEST_F(ColourToolTest, AFilterReadsEachKeyFromTheDictionaryElseFromTheStore) {
  // These are the inputs of the second row above, so the hue expected from the store alone is 148
  // / 255.
  store()->setTemperatureTemperature(0);
  store()->setTemperatureTint(0.5f);
  auto pass = KPFilterProjector::create<KPTemperatureFilter>();
  EXPECT_FLOAT_EQ(pass->makeBlock().hue, float(148 / 255.0)) << "nothing handed yet: the store";
  // Only the temperature is sent here. The tint must still come from the store, which makes the
  // expected pair 1 and 0.5.
  pass->updateParams(plat::Value::dictionary({{"temperatureTemperature", 1.0}, {"paramID", 1}}));
  EXPECT_EQ(pass->makeBlock().hue, KPTemperatureFilter::blockFor(1, 0.5f).hue);
  // A new dictionary replaces the last one and is not merged with it: the 1.0 sent before is gone,
  // and the temperature falls back to the store's 0.
  pass->updateParams(plat::Value::dictionary({{"temperatureTint", 1.0}}));
  EXPECT_EQ(pass->makeBlock().hue, KPTemperatureFilter::blockFor(0, 1).hue);

  // Colorize's amount: the dictionary's when sent, the colour always the store's.
  store()->setColorizeColor({0.2, 0.4, 0.6, 0.5});
  auto colorize = KPFilterProjector::create<KPColorizeFilter>();
  // With no dictionary handed over, the amount expected is 0.5, the fourth component of the colour
  // just stored.
  EXPECT_FLOAT_EQ(colorize->makeBlock().amount, 0.5f);
  colorize->updateParams(plat::Value::dictionary({{"colorizeAmount", 0.25}}));
  const auto block = colorize->makeBlock();
  EXPECT_FLOAT_EQ(block.amount, 0.25f);
  EXPECT_FLOAT_EQ(block.color[2], 0.6f);
}

TEST_F(ColourToolTest, BalanceLookupEntries) {
  struct Row {
    const char* name;
    std::function<void()> set;
    int level;
    std::array<int, 3> want;
  };
  // In the third row red and blue get the same settings but end apart. The midtone weight at 20 is
  // 0.15625, and 50 times that is 7.8. Red has already stopped at 0 after the shadows, so it ends
  // at 7; blue carries its negative sum into the midtones and ends at 0.
  const std::vector<Row> rows{
      {"defaults", [] {}, 77, {77, 77, 77}},
      {"red and blue shadows -50 at 10",
       [] {
         store()->setBalanceSRed(0);
         store()->setBalanceSBlue(0);
       },
       10,
       {0, 10, 0}},
      {"red and blue shadows -50, midtones +50 at 20: blue clamps only at the end",
       [] {
         store()->setBalanceSRed(0);
         store()->setBalanceMRed(1);
         store()->setBalanceSBlue(0);
         store()->setBalanceMBlue(1);
       },
       20,
       {7, 20, 0}},
      {"green highlights +50 at 255", [] { store()->setBalanceHGreen(1); }, 255, {255, 255, 255}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The shared data is dropped before set runs, so that one row's store settings do not add to
    // the next row's.
    oZAppData::releaseSharedInstance();
    row.set();
    KPBalanceFilter pass;
    // The balances have to be read from the store before the table is built from them. The table's
    // x is the input level.
    pass.readBalances();
    pass.createLookupImage();
    const uint8_t* entry = pass.lookupImage().getPixelY(row.level, 0);
    EXPECT_EQ((std::array<int, 3>{entry[0], entry[1], entry[2]}), row.want);
  }
  KPBalanceFilter pass;
  // 0.15625 is 20/128 and 0.0078125 is 1/128, so the midtone weight has not quite reached 0 at the
  // top level.
  EXPECT_FLOAT_EQ(pass.midtones()[20], 0.15625f);
  EXPECT_FLOAT_EQ(pass.midtones()[255], 0.0078125f);
  EXPECT_FLOAT_EQ(pass.highlights()[0], 0);
  EXPECT_FLOAT_EQ(pass.shadows()[0], 1);
}

// The block as the GPU buffer holds it after a render: the flag one byte at
// 36, the bytes after it zero.
TEST_F(ColourToolTest, ChannelMixerBlockBytes) {
  auto pass = KPFilterProjector::create<KPChannelMixerFilter>();
  run(*pass, fixture());
  auto bytes = pass->blockBytes();
  // Nine floats take 36 bytes, the flag one, and three more fill the block up to 40. The reads
  // below rely on this size.
  ASSERT_EQ(bytes.size(), 40u);
  const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(floatAt(bytes, 4 * k), identity[k]) << "weight " << k;
  EXPECT_EQ(bytes[36], 0);

  store()->setChannelMixerRedWeightGreen(1);
  store()->setChannelMixerIsGrey(true);
  // The store says 1 and the dictionary 0.5, so the weight at offset 12, the fourth, shows which
  // of the two was read.
  pass->updateParams(plat::Value::dictionary({{"channelMixerRedWeightGreen", 0.5}}));
  run(*pass, fixture());
  bytes = pass->blockBytes();
  EXPECT_FLOAT_EQ(floatAt(bytes, 12), 2) << "the store's value, not the dictionary's";
  EXPECT_EQ((std::array<uint8_t, 4>{bytes[36], bytes[37], bytes[38], bytes[39]}),
            (std::array<uint8_t, 4>{1, 0, 0, 0}));
}

TEST_F(ColourToolTest, TargetedAdjustBlock) {
  // The three points lie on pi * (1 - 2v): the middle of the slider turns nothing, and its ends
  // turn half a circle in opposite directions.
  EXPECT_FLOAT_EQ(KPTargetedAdjustFilter::hueAngleOf(0), std::numbers::pi_v<float>);
  EXPECT_FLOAT_EQ(KPTargetedAdjustFilter::hueAngleOf(0.5f), 0);
  EXPECT_FLOAT_EQ(KPTargetedAdjustFilter::hueAngleOf(1), -std::numbers::pi_v<float>);

  auto pass = KPFilterProjector::create<KPTargetedAdjustFilter>();
  // A 400 by 200 size gives the aspect 400 / 200 = 2 and its inverse 0.5. The other values are the
  // defaults.
  auto block = pass->makeBlock({400, 200});
  EXPECT_FLOAT_EQ(block.innerFraction, 0.5f);
  EXPECT_FLOAT_EQ(block.radius, 0.3f);
  EXPECT_FLOAT_EQ(block.aspect, 2);
  EXPECT_FLOAT_EQ(block.inverseAspect, 0.5f);
  EXPECT_FLOAT_EQ(block.exposure, 1);
  EXPECT_FLOAT_EQ(block.saturation, 1);
  EXPECT_FLOAT_EQ(block.brightness, 0);

  // The radius brings the flag with it; without the radius both are the store's.
  pass->updateParams(plat::Value::dictionary({{"targetedAdjustRadius", 0.1},
                                              {"targetedAdjustUpdatingTarget", 1.0},
                                              {"targetedAdjustCenterX", 0.9}}));
  block = pass->makeBlock({400, 200});
  EXPECT_FLOAT_EQ(block.radius, 0.1f);
  EXPECT_FLOAT_EQ(block.updatingTarget, 1);
  EXPECT_FLOAT_EQ(block.centerX, 0.9f);
  EXPECT_FLOAT_EQ(block.centerY, 0.5f);
  // The flag comes without a radius this time, so it is ignored and both values fall back to the
  // store's 0 and 0.3.
  pass->updateParams(plat::Value::dictionary({{"targetedAdjustUpdatingTarget", 1.0}}));
  block = pass->makeBlock({400, 200});
  EXPECT_FLOAT_EQ(block.updatingTarget, 0);
  EXPECT_FLOAT_EQ(block.radius, 0.3f);
}
