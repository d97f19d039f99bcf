/*
 * Checks that adjustment records, the dictionaries in which a layer's adjustment is saved, survive
 * being read into an object and written out again. recordOf builds a record, readBack sends it
 * through createAdjustObjectFrom and getParams, and the tests compare the outcome with a whole
 * expected record or with one key. They go from complete records, through records that hold
 * nothing but their type, to records with malformed values. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gpu/KPLayerAdjust.h"
#include "support/AdjustCases.h"

using plat::Value;

namespace {

// The type is written after the entries, so it wins over an objectType given among them.
Value recordOf(uint64_t type, std::initializer_list<plat::ValueDictionary::Entry> entries) {
  Value record = Value::dictionary(entries);
  record["objectType"] = type;
  return record;
}

// A record that yields no object gives an empty Value, so the comparison in the caller fails
// instead of dereferencing null.
Value readBack(const Value& record) {
  const auto adjust = KPLayerAdjust::createAdjustObjectFrom(record);
  return adjust ? adjust->getParams() : Value();
}

}  // namespace

TEST(KPAdjustRecordTest, EveryKindGivesBackItsRecord) {
  for (const auto& record : adjustcases::changedRecords()) {
    SCOPED_TRACE(record.toString());
    EXPECT_EQ(readBack(record), record);
    // A reset object writes every key as well.
    const auto fresh = KPLayerAdjust::createAdjustObjectForType(uint64_t(record["objectType"].asInt()));
    // Both key lists are sorted because only the set of keys matters, not the order in which a
    // dictionary returns them.
    auto keys = fresh->getParams().getDictionary()->keys(), expected = record.getDictionary()->keys();
    std::ranges::sort(keys);
    std::ranges::sort(expected);
    EXPECT_EQ(keys, expected);
  }
}

TEST(KPAdjustRecordTest, MissingKeysTakeTheirKindsValueForMissing) {
  // A levels record without its array reads as 20 zeros.
  const Value floats0 = [] {
    Value a = Value::array();
    for (int i = 0; i < 20; ++i) a.push_back(0.0f);
    return a;
  }();
  const struct {
    uint64_t type;
    Value expected;
  } cases[] = {
      {15, recordOf(15, {{"solidColorRed", 1.0f}, {"solidColorGreen", 1.0f}, {"solidColorNlue", 1.0f}})},
      {8, recordOf(8, {{"effectIndex", 1}, {"effectStrength", 1.0f}})},
      {11, recordOf(11, {{"invertRed", true}, {"invertGreen", true}, {"invertBlue", true}})},
      {5, recordOf(5, {{"levelsArray", floats0}})},
      {4, recordOf(4, {{"curveRedPoints", Value::array()},
                       {"curveGreenPoints", Value::array()},
                       {"curveBluePoints", Value::array()},
                       {"curveValuePoints", Value::array()}})},
      {12, recordOf(12, {{"colorMapColor", Value::array()},
                         {"colorMapPosition", Value::array()},
                         {"colorMapLevel", 0.0f}})},
      {10, recordOf(10, {{"thresholdValue", 0.5f}})},
      {17, recordOf(17, {{"selectiveAngle", 0.0f},
                         {"selectiveRange", 0.5f},
                         {"selectiveHue", 0.5f},
                         {"selectiveSaturation", 0.5f},
                         {"selectiveIntensity", 0.2f},
                         {"selectiveInvert", false}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The record holds only objectType, so each other key in the result is the reader's value for
    // a missing key.
    EXPECT_EQ(readBack(recordOf(c.type, {})), c.expected);
  }
  // A reset Color differs from a Color read without its keys.
  EXPECT_EQ((*KPLayerAdjust::createAdjustObjectForType(15)->getParams().find("solidColorRed")), Value(0.0f));
}

// Records come from files: a bad key reads as missing, a fraction is clamped.
TEST(KPAdjustRecordTest, BadKeysReadAsMissingAndFractionsAreClamped) {
  // Read from a levels record without its array, so the cases below show that a bad array and an
  // absent one end up the same.
  const Value levelsMissing = readBack(recordOf(5, {}))["levelsArray"];
  // A number out of range is pulled to the nearest limit: 1.7 becomes 1, and curve values of -9
  // and 300 become 0 and 255. A wrong type, a NaN or a wrong count drops the whole value, so three
  // curve numbers, which do not form pairs, give an empty curve.
  const struct {
    Value record;
    const char* key;
    Value expected;
  } cases[] = {
      {recordOf(1, {{"brightnessValue", 1.7}}), "brightnessValue", Value(1.0f)},
      {recordOf(1, {{"brightnessValue", -2}}), "brightnessValue", Value(0.0f)},
      {recordOf(1, {{"brightnessValue", "bright"}}), "brightnessValue", Value(0.5f)},
      {recordOf(1, {{"brightnessValue", std::nan("")}}), "brightnessValue", Value(0.5f)},
      {recordOf(7, {{"mixerIsGray", 0.5}}), "mixerIsGray", Value(true)},
      {recordOf(4, {{"curveRedPoints", Value::array({0, 0, 255})}}), "curveRedPoints", Value::array()},
      {recordOf(4, {{"curveRedPoints", Value::array({0, -9, 300, 255})}}), "curveRedPoints",
       Value::array({0, 0, 255, 255})},
      {recordOf(4, {{"curveRedPoints", Value::array({0, "a"})}}), "curveRedPoints", Value::array()},
      // Short, or input low equal to input high: read as missing (all zero).
      {recordOf(5, {{"levelsArray", Value::array({0.1, 0.5})}}), "levelsArray", levelsMissing},
      {recordOf(5, {{"levelsArray",
                     [] {
                       Value a = Value::array({0.4, 0.5, 0.4});
                       // Fills the array up to its full 20 entries, so the equal values at 0 and 2
                       // are the reason it is rejected, not its length.
                       for (int i = 3; i < 20; ++i) a.push_back(0.5);
                       return a;
                     }()}}),
       "levelsArray", levelsMissing},
      // Colours must hold 4 numbers for every inner position and both ends.
      {recordOf(12, {{"colorMapColor", Value::array({0, 0, 0, 1, 1, 1, 1, 1})},
                     {"colorMapPosition", Value::array({0.5})}}),
       "colorMapColor", Value::array()},
      {recordOf(12, {{"colorMapColor", Value::array({0, 0, 0, 1, 1, 1, 1})}}), "colorMapColor",
       Value::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record.toString());
    // Only the named key is compared. In the colour map cases, one inner position needs 4 * 3 = 12
    // colour numbers but 8 are given, and no position needs 8 but 7 are given, so both read as
    // empty.
    EXPECT_EQ(readBack(c.record)[c.key], c.expected);
  }
}
