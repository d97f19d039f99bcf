/*
 * Checks the placement record itself: its defaults, three comparisons of differing strictness,
 * mode names, the 28-byte binary form and inversion. `placement` builds the records, `bytesOf`
 * writes them, and `expectSameRecord` compares field by field without tolerance. Scale and offset
 * are doubles in memory but float32 in the stream, so `f32` gives the value expected after a round
 * trip. Only the inversion tests allow a rounding error.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "document/oZBlendInfo.h"

using plat::Value;

namespace {

oZBlendInfo placement(double sw, double sh, double ox, double oy, float angle = 0, float alpha = 1,
                      int32_t mode = oZBlendModeNormal) {
  oZBlendInfo info;
  info.scale = {sw, sh};
  info.offset = {ox, oy};
  info.angle = angle;
  info.alpha = alpha;
  info.blendMode = mode;
  return info;
}

std::string bytesOf(const oZBlendInfo& info) {
  std::ostringstream out;
  EXPECT_TRUE(oZBlendInfoWrite(info, out));
  return out.str();
}

double f32(double value) {
  return static_cast<float>(value);
}

// Compares exactly and does not use the comparison functions under test, whose tolerance would
// hide a lost digit.
void expectSameRecord(const oZBlendInfo& actual, const oZBlendInfo& expected) {
  EXPECT_EQ(actual.scale, expected.scale);
  EXPECT_EQ(actual.offset, expected.offset);
  EXPECT_EQ(actual.angle, expected.angle);
  EXPECT_EQ(actual.alpha, expected.alpha);
  EXPECT_EQ(actual.blendMode, expected.blendMode);
}

}  // namespace

TEST(BlendInfoTest, DefaultIsTheWholeCanvasAndAPlainRecordIsAllZero) {
  expectSameRecord(oZBlendInfoMakeDefault(), placement(1, 1, 0, 0, 0, 1, oZBlendModeNormal));
  // Value initialisation gives zero scale and zero alpha, so code that wants a usable placement
  // has to start from `oZBlendInfoMakeDefault`.
  expectSameRecord(oZBlendInfo{}, placement(0, 0, 0, 0, 0, 0, 0));
}

TEST(BlendInfoTest, ComparisonsDifferInWhatTheyLookAtAndHowClosely) {
  const oZBlendInfo base = oZBlendInfoMakeDefault();
  struct Case {
    const char* name;
    oZBlendInfo a;
    oZBlendInfo b;
    bool equal;
    bool nearly;
    bool sameGeometry;
  };
  // Equality cuts scale and offset to steps of 0.00001 without rounding: 0.999996 falls in step
  // 99999 and 1.0 in step 100000, so they differ, while 0.999991 and 0.999999 share step 99999.
  // Near equality accepts 0.0009 and rejects 0.0011, wherever the steps fall. Same geometry gives
  // the results of equality but ignores alpha and mode.
  const Case cases[] = {
      {"identical defaults", base, base, true, true, true},
      {"alpha alone differs", base, placement(1, 1, 0, 0, 0, 0.5f), false, false, true},
      {"alpha differs slightly", base, placement(1, 1, 0, 0, 0, 0.9995f), false, true, true},
      {"mode alone differs", base, placement(1, 1, 0, 0, 0, 1, oZBlendModeScreen), false, false, true},
      {"width across a 0.00001 step", placement(0.999996, 1, 0, 0), placement(1.0, 1, 0, 0), false, true,
       false},
      {"width inside one 0.00001 step", placement(0.999991, 1, 0, 0), placement(0.999999, 1, 0, 0), true,
       true, true},
      {"offsets truncate toward zero", placement(1, 1, -0.000009, 0.000009), base, true, true, true},
      {"offset y apart by 0.0009", placement(1, 1, 0, 0.2), placement(1, 1, 0, 0.2009), false, true, false},
      {"offset x apart by 0.0011", placement(1, 1, 0.3, 0), placement(1, 1, 0.3011, 0), false, false, false},
      {"height apart by 0.002", placement(1, 0.5, 0, 0), placement(1, 0.502, 0, 0), false, false, false},
      {"angle apart by 1e-7", placement(1, 1, 0, 0, 0.5f), placement(1, 1, 0, 0, 0.5000001f), false, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(oZBlendInfoEqualToBlendInfo(c.a, c.b), c.equal);
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(oZBlendInfoEqualToBlendInfo(c.b, c.a), c.equal);
    EXPECT_EQ(oZBlendInfoNearlyEqual(c.a, c.b), c.nearly);
    EXPECT_EQ(oZBlendInfoSameGeometry(c.a, c.b), c.sameGeometry);
  }
}

TEST(BlendInfoTest, ModesHaveDisplayNamesAndStoredKeys) {
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Normal", "Normal"},
      {"Multiply", "Multiply"},
      {"Screen", "Screen"},
      {"Overlay", "Overlay"},
      {"Darken", "Darken"},
      {"Lighten", "Lighten"},
      {"Color Dodge", "ColorDodge"},
      {"Color Burn", "ColorBurn"},
      {"Soft Light", "SoftLight"},
      {"Hard Light", "HardLight"},
      {"Difference", "Difference"},
      {"Exclusion", "Exclusion"},
      {"Hue", "Hue"},
      {"Saturation", "Saturation"},
      {"Color", "Color"},
      {"Luminosity", "Luminosity"},
      {"Plus Darker", "PlusDarker"},
      {"Plus Lighter", "PlusLighter"},
  };
  // The loop below indexes `expected` by mode, so the sizes have to agree first. The position in
  // the list is the stored number of the mode, which makes the order part of the file format.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kBlendModeCount));
  for (int32_t mode = 0; mode < kBlendModeCount; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(oZBlendModeDisplayName(mode), expected[static_cast<std::size_t>(mode)].first);
    EXPECT_EQ(oZBlendModeKey(mode), expected[static_cast<std::size_t>(mode)].second);
    // The key, not the display name, has to lead back to the same number.
    EXPECT_EQ(oZBlendModeFromKey(oZBlendModeKey(mode)), mode);
  }
  // With 18 modes the valid numbers are 0 to 17, so -1 and 18 are the nearest values outside.
  for (int32_t outside : {-1, 18, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(oZBlendModeDisplayName(outside), "Unknown");
    EXPECT_EQ(oZBlendModeKey(outside), "Unknown");
  }
  // Keys match exactly: case, inner spaces and trailing spaces all count. Anything unrecognised
  // falls back to Normal, so "Unknown" does not lead back to the number it came from.
  for (const char* key : {"Unknown", "colordodge", "Color Dodge", "", "Multiply "}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(oZBlendModeFromKey(key), oZBlendModeNormal);
  }
}

TEST(BlendInfoTest, BinaryFormIsSevenLittleEndianFields) {
  // The fractions are sums of powers of two, which float32 holds exactly, so the record read back
  // equals the original without narrowing.
  const oZBlendInfo info = placement(0.5, 0.25, 0.125, -1, 1.5f, 0.75f, oZBlendModePlusLighter);
  // The length 28 has to be given because the text contains zero bytes; without it the string
  // would end at the first one. The last field is the mode as an integer, 0x11 = 17.
  const std::string expected(
      "\x00\x00\x00\x3F"
      "\x00\x00\x80\x3E"
      "\x00\x00\x00\x3E"
      "\x00\x00\x80\xBF"
      "\x00\x00\xC0\x3F"
      "\x00\x00\x40\x3F"
      "\x11\x00\x00\x00",
      28);
  EXPECT_EQ(bytesOf(info), expected);

  oZBlendInfo read;
  std::istringstream in(expected);
  EXPECT_TRUE(oZBlendInfoRead(read, in));
  expectSameRecord(read, info);
}

TEST(BlendInfoTest, BinaryRoundTripKeepsFloat32Precision) {
  // Mode -4 names no blend mode, yet it has to survive the round trip unchanged.
  oZBlendInfo info = placement(1.0 / 3, 1.0 / 3, 0.1, 2.0 / 3, 0.3f, 0.2f, -4);
  std::istringstream in(bytesOf(info));
  oZBlendInfo read;
  ASSERT_TRUE(oZBlendInfoRead(read, in));
  // This is the float32 nearest to 1/3, written out as a double.
  EXPECT_EQ(read.scale.width, 0.3333333432674408);
  EXPECT_EQ(read.scale.height, 0.3333333432674408);
  EXPECT_NE(read.scale.width, 1.0 / 3);
  expectSameRecord(read, placement(f32(1.0 / 3), f32(1.0 / 3), f32(0.1), f32(2.0 / 3), 0.3f, 0.2f, -4));
}

// A short read reports failure but is not undone: fields read completely stay changed, and the
// rest keep their old values.
TEST(BlendInfoTest, ShortBinaryReadKeepsTheFieldsTheStreamCannotSupply) {
  const std::string bytes = bytesOf(placement(0.5, 0.25, 0.125, 0.0625, 1.5f, 0.75f, 9));
  const oZBlendInfo before = placement(0.1, 0.2, 0.3, 1.0 / 3, 0.4f, 0.6f, 5);
  struct Case {
    std::size_t length;
    oZBlendInfo expected;
  };
  // Fields are four bytes each, so 12 bytes supply three of them, 24 supply all but the mode, and
  // 27 still leave the mode one byte short. Old scale and offset values come back narrowed to
  // float32 even when the stream is empty, hence `f32` in the first row.
  const Case cases[] = {
      {0, placement(f32(0.1), f32(0.2), f32(0.3), f32(1.0 / 3), 0.4f, 0.6f, 5)},
      {12, placement(0.5, 0.25, 0.125, f32(1.0 / 3), 0.4f, 0.6f, 5)},
      // Half of offset.y is there: the field keeps its old value.
      {14, placement(0.5, 0.25, 0.125, f32(1.0 / 3), 0.4f, 0.6f, 5)},
      {24, placement(0.5, 0.25, 0.125, 0.0625, 1.5f, 0.75f, 5)},
      {27, placement(0.5, 0.25, 0.125, 0.0625, 1.5f, 0.75f, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    oZBlendInfo read = before;
    std::istringstream in(bytes.substr(0, c.length));
    EXPECT_FALSE(oZBlendInfoRead(read, in));
    expectSameRecord(read, c.expected);
  }
}

TEST(BlendInfoTest, InvertGivesTheCanvasSeenFromTheLayer) {
  oZBlendInfo identity = oZBlendInfoMakeDefault();
  oZBlendInfoInvert(identity, 1.0f);
  EXPECT_EQ(identity.scale, (plat::Size{1, 1}));
  EXPECT_EQ(identity.angle, 0.0f);
  EXPECT_NEAR(identity.offset.x, 0, 1e-6);
  EXPECT_NEAR(identity.offset.y, 0, 1e-6);

  for (float angle : {0.0f, 0.3f, -1.2f, 3.0f}) {
    SCOPED_TRACE(angle);
    // Scale 0.5 at offset 0.25 puts the layer in the middle of the canvas, so turning it about its
    // centre leaves the expected offset the same for each angle.
    oZBlendInfo centred = placement(0.5, 0.5, 0.25, 0.25, angle, 0.4f, oZBlendModeHue);
    oZBlendInfoInvert(centred, 1.0f);
    EXPECT_EQ(centred.scale, (plat::Size{2, 2}));
    // Seen from the layer, the canvas is twice as large and its corner lies at (0 - 0.25) / 0.5 =
    // -0.5.
    EXPECT_NEAR(centred.offset.x, -0.5, 1e-5);
    EXPECT_NEAR(centred.offset.y, -0.5, 1e-5);
    EXPECT_EQ(centred.angle, -angle);
    EXPECT_EQ(centred.alpha, 0.4f);
    EXPECT_EQ(centred.blendMode, oZBlendModeHue);
  }
}

// With equal scales the placement is a similarity, whose inverse is again a
// placement; inverting twice must land where it started.
TEST(BlendInfoTest, InvertingTwiceGivesThePlacementBack) {
  // The one case with unequal scales, 0.3 by 0.7, has angle 0. Combined with a rotation, unequal
  // scales would give an inverse with shear, which scale, offset and angle cannot express, so
  // rotated cases here need equal scales.
  const oZBlendInfo cases[] = {
      placement(0.5, 0.5, 0.1, 0.6, 0.0f),
      placement(0.4, 0.4, 0.5, 0.05, 0.7f),
      placement(1.5, 1.5, -0.2, 0.3, -2.0f),
      placement(0.3, 0.7, 0.2, 0.1, 0.0f),
  };
  for (float aspect : {1.0f, 1.5f, 0.6f}) {
    for (const oZBlendInfo& original : cases) {
      SCOPED_TRACE(testing::Message() << "aspect " << aspect << " angle " << original.angle);
      oZBlendInfo twice = original;
      oZBlendInfoInvert(twice, aspect);
      // The second inversion takes the same aspect as the first, not its reciprocal.
      oZBlendInfoInvert(twice, aspect);
      EXPECT_NEAR(twice.scale.width, original.scale.width, 1e-9);
      EXPECT_NEAR(twice.scale.height, original.scale.height, 1e-9);
      // Offsets get a wider tolerance than scales, 1e-4 against 1e-9.
      EXPECT_NEAR(twice.offset.x, original.offset.x, 1e-4);
      EXPECT_NEAR(twice.offset.y, original.offset.y, 1e-4);
      // Negating a float twice loses nothing, so the angle can be compared exactly.
      EXPECT_EQ(twice.angle, original.angle);
    }
  }
}
