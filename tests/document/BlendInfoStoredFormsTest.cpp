/*
 * Checks the two keyed forms of a placement, the archive and the JSON object, which treat gaps
 * differently. An archive without placement keys decodes as zeros, while JSON fills missing values
 * from the default placement. Both forms carry float32 values, so expected doubles are narrowed
 * before they are compared. JSON is also tested with outside input, where some values are
 * corrected and others cause the whole object to be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document/oZBlendInfo.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "support/ArchiveKeys.h"

using plat::Value;

namespace {

// Stands in for a layer: the placement keys sit among the object's own keys.
class PlacedThing : public plat::Archivable {
 public:
  // The name is written into the archive and must match the one registered in
  // `placedThingOptions`, or decoding would not find `decode`.
  std::string className() const override { return "PlacedThing"; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override { oZBlendInfoEncode(info, coder); }
  static std::shared_ptr<plat::Archivable> decode(plat::KeyedUnarchiver& coder) {
    auto thing = std::make_shared<PlacedThing>();
    thing->info = oZBlendInfoDecode(coder);
    return thing;
  }
  oZBlendInfo info;
};

// Besides building the options this registers the decoder, so it has to run before an archive is
// decoded. The tests call it in the argument list of the unarchive call, which guarantees that
// order.
plat::KeyedUnarchiver::Options placedThingOptions() {
  plat::ArchiveClassRegistry::registerClass("PlacedThing", PlacedThing::decode);
  plat::KeyedUnarchiver::Options options;
  options.allowedClasses = {"PlacedThing", std::string(plat::ArchiveClass::kNumber)};
  return options;
}

// Mixes values float32 holds exactly (0.5, -0.25) with ones it cannot (1/3, 0.1), so both exact
// storage and narrowing are covered.
oZBlendInfo sample() {
  oZBlendInfo info;
  info.scale = {1.0 / 3, 0.5};
  info.offset = {0.1, -0.25};
  info.angle = 0.7f;
  info.alpha = 0.6f;
  info.blendMode = oZBlendModeSoftLight;
  return info;
}

}  // namespace

TEST(BlendInfoStoredFormsTest, ArchiveKeysAreTheLayersSevenNumbersInOrder) {
  PlacedThing thing;
  thing.info = sample();
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(thing);
  ASSERT_TRUE(archive.has_value());

  // The vector fixes names, order and number types together. The order differs from the binary
  // record, which begins with the scale, and the mode is stored as the integer 8, not as its key
  // string.
  const std::vector<std::pair<std::string, Value>> expected{
      {"alpha", Value(0.6f)},           {"angle", Value(0.7f)},   {"scaleX", Value(1.0f / 3)},
      {"scaleY", Value(0.5f)},          {"offsetX", Value(0.1f)}, {"offsetY", Value(-0.25f)},
      {"blendMode", Value(int64_t{8})},
  };
  EXPECT_EQ(documenttest::archivedRootKeys(*archive), expected);

  auto decoded = plat::KeyedUnarchiver::unarchiveObjectOfType<PlacedThing>(*archive, placedThingOptions());
  ASSERT_TRUE(decoded);
  // The fields are doubles but pass through the archive as float32, so 1/3 comes back as the
  // float32 nearest to it, while 0.5 is unchanged.
  EXPECT_EQ(decoded->info.scale, (plat::Size{static_cast<float>(1.0 / 3), 0.5}));
  EXPECT_EQ(decoded->info.offset, (plat::Point{static_cast<float>(0.1), -0.25}));
  EXPECT_EQ(decoded->info.angle, 0.7f);
  EXPECT_EQ(decoded->info.alpha, 0.6f);
  EXPECT_EQ(decoded->info.blendMode, oZBlendModeSoftLight);
}

TEST(BlendInfoStoredFormsTest, ArchiveWithoutPlacementKeysDecodesAsZeros) {
  // Shares the class name of `PlacedThing` but writes no keys, so `PlacedThing::decode` runs on an
  // archive that lacks every placement value.
  class Bare : public plat::Archivable {
   public:
    std::string className() const override { return "PlacedThing"; }
    void encodeWithCoder(plat::KeyedArchiver&) const override {}
  };
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(Bare{});
  ASSERT_TRUE(archive.has_value());
  auto decoded = plat::KeyedUnarchiver::unarchiveObjectOfType<PlacedThing>(*archive, placedThingOptions());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->info.scale, (plat::Size{0, 0}));
  // Alpha becomes 0 here, not the 1 of the default placement that JSON input would get.
  EXPECT_EQ(decoded->info.alpha, 0.0f);
  EXPECT_EQ(decoded->info.blendMode, 0);
}

TEST(BlendInfoStoredFormsTest, JsonObjectHasItsFiveKeys) {
  const Value data = oZBlendInfoJSONData(sample());
  const Value expected = Value::dictionary({
      {"scale", Value::array({Value(1.0f / 3), Value(0.5f)})},
      {"offset", Value::array({Value(0.1f), Value(-0.25f)})},
      {"angle", Value(0.7f)},
      {"alpha", Value(0.6f)},
      {"blendMode", "SoftLight"},
  });
  EXPECT_EQ(data, expected);
  // The order of the keys is asserted on its own, since it is part of the stored form.
  EXPECT_EQ(data.getDictionary()->keys(),
            (std::vector<std::string>{"scale", "offset", "angle", "alpha", "blendMode"}));

  // Through JSON text and back: float32-exact.
  const auto text = plat::Json::serialize(data);
  ASSERT_TRUE(text.has_value());
  const auto parsed = plat::Json::parse(*text);
  ASSERT_TRUE(parsed.has_value());
  const auto read = oZBlendInfoFromJSONData(*parsed);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->scale, (plat::Size{static_cast<float>(1.0 / 3), 0.5}));
  EXPECT_EQ(read->offset, (plat::Point{static_cast<float>(0.1), -0.25}));
  EXPECT_EQ(read->angle, 0.7f);
  EXPECT_EQ(read->alpha, 0.6f);
  EXPECT_EQ(read->blendMode, oZBlendModeSoftLight);
}

TEST(BlendInfoStoredFormsTest, JsonFromOutsideFillsMissingValuesWithTheWholeCanvasPlacement) {
  struct Case {
    const char* name;
    Value data;
    oZBlendInfo expected;
  };
  // Starts from the default placement, so each case spells out only the fields its input changes.
  const auto with = [](auto change) {
    oZBlendInfo info = oZBlendInfoMakeDefault();
    change(info);
    return info;
  };
  // Missing values take the default, and a null in place of the whole object counts as everything
  // missing. Alpha is clamped to 0..1: 1.5 becomes 1 and -2 becomes 0. A mode string that is not a
  // stored key, such as the display name "Color Dodge", gives Normal instead of a refusal.
  const Case cases[] = {
      {"no object at all", Value(), oZBlendInfoMakeDefault()},
      {"empty object", Value::dictionary(), oZBlendInfoMakeDefault()},
      {"no alpha stays visible",
       Value::dictionary({{"scale", Value::array({0.5, 0.25})}, {"blendMode", "Multiply"}}),
       with([](oZBlendInfo& i) {
         i.scale = {0.5, 0.25};
         i.blendMode = oZBlendModeMultiply;
       })},
      {"explicit alpha 0 is kept", Value::dictionary({{"alpha", 0}}),
       with([](oZBlendInfo& i) { i.alpha = 0; })},
      {"alpha above 1 is clamped", Value::dictionary({{"alpha", 1.5}}), oZBlendInfoMakeDefault()},
      {"alpha below 0 is clamped", Value::dictionary({{"alpha", -2}}),
       with([](oZBlendInfo& i) { i.alpha = 0; })},
      {"unknown mode key is Normal", Value::dictionary({{"blendMode", "Color Dodge"}}),
       oZBlendInfoMakeDefault()},
      {"integers are numbers", Value::dictionary({{"offset", Value::array({1, -1})}, {"angle", 2}}),
       with([](oZBlendInfo& i) {
         i.offset = {1, -1};
         i.angle = 2;
       })},
      {"values narrowed to float32", Value::dictionary({{"scale", Value::array({0.1, 0.2})}, {"angle", 0.3}}),
       with([](oZBlendInfo& i) {
         i.scale = {static_cast<float>(0.1), static_cast<float>(0.2)};
         i.angle = 0.3f;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = oZBlendInfoFromJSONData(c.data);
    // Each of these inputs must be accepted; the assertion also guards the dereferences below.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->scale, c.expected.scale);
    EXPECT_EQ(read->offset, c.expected.offset);
    EXPECT_EQ(read->angle, c.expected.angle);
    EXPECT_EQ(read->alpha, c.expected.alpha);
    EXPECT_EQ(read->blendMode, c.expected.blendMode);
  }
}

TEST(BlendInfoStoredFormsTest, JsonFromOutsideThatCannotBePlacedIsRefused) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Value data;
  };
  // A key that is present must hold the right type, so a null alpha is refused although a missing
  // one is filled in. Booleans and numeric strings do not count as numbers. Scales are judged
  // after narrowing to float32: 1e-50 becomes 0 and is refused like a zero scale, and 1e39 lies
  // above the float32 maximum of about 3.4e38.
  const Case cases[] = {
      {"not an object", Value::array({1, 2})},
      {"scale of three numbers", Value::dictionary({{"scale", Value::array({1, 1, 1})}})},
      {"scale of one number", Value::dictionary({{"scale", Value::array({1})}})},
      {"scale not an array", Value::dictionary({{"scale", 1}})},
      {"zero scale", Value::dictionary({{"scale", Value::array({0, 1})}})},
      {"negative scale", Value::dictionary({{"scale", Value::array({1, -0.5})}})},
      {"scale too small for float32", Value::dictionary({{"scale", Value::array({1e-50, 1})}})},
      {"scale beyond float32", Value::dictionary({{"scale", Value::array({1e39, 1})}})},
      {"scale of strings", Value::dictionary({{"scale", Value::array({"1", "1"})}})},
      {"infinite offset", Value::dictionary({{"offset", Value::array({infinity, 0})}})},
      {"offset of booleans", Value::dictionary({{"offset", Value::array({true, false})}})},
      {"angle as string", Value::dictionary({{"angle", "0.5"}})},
      {"NaN angle", Value::dictionary({{"angle", std::nan("")}})},
      {"alpha null", Value::dictionary({{"alpha", Value()}})},
      {"alpha as boolean", Value::dictionary({{"alpha", true}})},
      {"mode as number", Value::dictionary({{"blendMode", 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One bad value refuses the whole object; no partly filled placement is returned.
    EXPECT_FALSE(oZBlendInfoFromJSONData(c.data).has_value());
  }
}
