/*
 * Pins down the defaults, the keyed archive form and the JSON form of KPShadowParams. Objects are
 * flattened into a Fields struct, so one comparison covers all fourteen values. The two forms
 * differ on purpose in what the tests expect: the archive carries the disabled flag and a number
 * missing from it decodes as 0, while JSON is produced for a visible shadow only, never touches
 * the flag, and a missing key leaves the field as it was. Colours beyond a byte are clamped by
 * both readers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/KPShadowParams.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "support/ArchiveKeys.h"

using plat::Value;

namespace {

// Filled by position in fieldsOf() and in the constants below, so a new or moved member means
// changing every initialiser. try_ has its underscore because try is a keyword.
struct Fields {
  int red, green, blue, alpha;
  bool disabled;
  float blur, tlx, tly, trx, try_, blx, bly, brx, bry;
};

Fields fieldsOf(const KPShadowParams& p) {
  return {p.red(),      p.green(),    p.blue(),     p.alpha(),    p.disabled(), p.blurRadius(), p.pointTLX(),
          p.pointTLY(), p.pointTRX(), p.pointTRY(), p.pointBLX(), p.pointBLY(), p.pointBRX(),   p.pointBRY()};
}

// Floats are compared exactly, because they should come back unchanged. EXPECT rather than ASSERT
// lets one run report every field that differs.
void expectFields(const KPShadowParams& params, const Fields& e) {
  const Fields a = fieldsOf(params);
  EXPECT_EQ(a.red, e.red);
  EXPECT_EQ(a.green, e.green);
  EXPECT_EQ(a.blue, e.blue);
  EXPECT_EQ(a.alpha, e.alpha);
  EXPECT_EQ(a.disabled, e.disabled);
  EXPECT_EQ(a.blur, e.blur);
  EXPECT_EQ(a.tlx, e.tlx);
  EXPECT_EQ(a.tly, e.tly);
  EXPECT_EQ(a.trx, e.trx);
  EXPECT_EQ(a.try_, e.try_);
  EXPECT_EQ(a.blx, e.blx);
  EXPECT_EQ(a.bly, e.bly);
  EXPECT_EQ(a.brx, e.brx);
  EXPECT_EQ(a.bry, e.bry);
}

// Black with alpha 200, enabled, blur 5, then the corners as x, y pairs: tl (-1, -1), tr (1, -1),
// bl (-1, 1), br (1, 1).
const Fields kDefaults{0, 0, 0, 200, false, 5, -1, -1, 1, -1, -1, 1, 1, 1};

// Each value differs from its default and from the others, so a field that is skipped or swapped
// with another shows up. Keep that true when changing numbers, and change kCustomised to match.
KPShadowParams customised() {
  KPShadowParams p;
  p.setRed(10);
  p.setGreen(20);
  p.setBlue(250);
  p.setAlpha(127);
  p.setDisabled(true);
  p.setBlurRadius(12.5f);
  p.setPointTLX(-0.9f);
  p.setPointTLY(-0.8f);
  p.setPointTRX(0.7f);
  p.setPointTRY(-0.6f);
  p.setPointBLX(-0.5f);
  p.setPointBLY(0.4f);
  p.setPointBRX(0.3f);
  p.setPointBRY(1.25f);
  return p;
}

const Fields kCustomised{10, 20, 250, 127, true, 12.5f, -0.9f, -0.8f, 0.7f, -0.6f, -0.5f, 0.4f, 0.3f, 1.25f};

plat::KeyedUnarchiver::Options shadowOptions() {
  // Registered on each call, so a test that runs alone doesn't depend on another having done it.
  KPShadowParams::registerArchiveClass();
  plat::KeyedUnarchiver::Options options;
  options.allowedClasses = {KPShadowParams::kClassName, std::string(plat::ArchiveClass::kNumber)};
  return options;
}

}  // namespace

TEST(ShadowParamsTest, NewShadowLiesUnderItsLayerAndCopiesTakeEveryValue) {
  expectFields(KPShadowParams(), kDefaults);
  // The source is a temporary that is gone after this statement, so the copy must hold its own
  // values.
  const auto copy = KPShadowParams::initWithParams(customised());
  ASSERT_TRUE(copy);
  expectFields(*copy, kCustomised);
}

TEST(ShadowParamsTest, ArchiveHasItsKeysInOrderAndRoundTrips) {
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(customised());
  ASSERT_TRUE(archive.has_value());
  // A vector of pairs, not a dictionary, so the order of the keys is compared too. The flag comes
  // last and is stored as the number 1.0, not as a boolean.
  const std::vector<std::pair<std::string, Value>> expected{
      {"red", Value(10)},           {"green", Value(20)},     {"blue", Value(250)},  {"alpha", Value(127)},
      {"blurRadius", Value(12.5f)}, {"tlx", Value(-0.9f)},    {"tly", Value(-0.8f)}, {"trx", Value(0.7f)},
      {"try", Value(-0.6f)},        {"blx", Value(-0.5f)},    {"bly", Value(0.4f)},  {"brx", Value(0.3f)},
      {"bry", Value(1.25f)},        {"disabled", Value(1.0)},
  };
  EXPECT_EQ(documenttest::archivedRootKeys(*archive), expected);

  // The defaults go through as well, so the disabled flag makes the trip both as false and as
  // true.
  for (const KPShadowParams& original : {KPShadowParams(), customised()}) {
    const auto data = plat::KeyedArchiver::archivedDataWithRootObject(original);
    ASSERT_TRUE(data.has_value());
    const auto decoded = plat::KeyedUnarchiver::unarchiveObjectOfType<KPShadowParams>(*data, shadowOptions());
    ASSERT_TRUE(decoded);
    expectFields(*decoded, fieldsOf(original));
  }
}

TEST(ShadowParamsTest, ArchiveWithMissingOrOutOfRangeKeysDecodesSafely) {
  // An archive written elsewhere: only some keys, colour beyond a byte.
  class Partial : public plat::Archivable {
   public:
    // Takes the real class's name, so the unarchiver decodes this object as a KPShadowParams.
    std::string className() const override { return KPShadowParams::kClassName; }
    void encodeWithCoder(plat::KeyedArchiver& coder) const override {
      coder.encodeValue("red", Value(300));
      coder.encodeValue("green", Value(-4));
      coder.encodeValue("tly", Value(0.5));
      coder.encodeValue("disabled", Value(true));
    }
  };
  const auto data = plat::KeyedArchiver::archivedDataWithRootObject(Partial{});
  ASSERT_TRUE(data.has_value());
  const auto decoded = plat::KeyedUnarchiver::unarchiveObjectOfType<KPShadowParams>(*data, shadowOptions());
  ASSERT_TRUE(decoded);
  // Red 300 becomes 255 and green -4 becomes 0. Absent numbers are 0 and not the defaults of a new
  // shadow: alpha is 0 instead of 200, blur 0 instead of 5.
  expectFields(*decoded, {255, 0, 0, 0, true, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0});
}

TEST(ShadowParamsTest, JsonObjectOnlyForAVisibleShadow) {
  KPShadowParams params = customised();
  // customised() is disabled, and a disabled shadow yields no JSON.
  params.setDisabled(false);
  const auto data = params.getShadowData();
  ASSERT_TRUE(data.has_value());
  // The fourth colour number is 255 although alpha is 127; the real alpha has its own key as a
  // fraction, 127 / 255, about 0.498. The corners are written tl, tr, br, bl, unlike the order in
  // Fields.
  const Value expected = Value::dictionary({
      {"color", Value::array({10, 20, 250, 255})},
      {"alpha", Value(127.0f / 255.0f)},
      {"blur", Value(12.5f)},
      {"tl", Value::array({Value(-0.9f), Value(-0.8f)})},
      {"tr", Value::array({Value(0.7f), Value(-0.6f)})},
      {"br", Value::array({Value(0.3f), Value(1.25f)})},
      {"bl", Value::array({Value(-0.5f), Value(0.4f)})},
  });
  EXPECT_EQ(*data, expected);
  EXPECT_NEAR((*data)["alpha"].asDouble(), 0.498039, 1e-6);

  KPShadowParams transparent = customised();
  transparent.setDisabled(false);
  // Enabled but fully transparent counts as invisible too.
  transparent.setAlpha(0);
  EXPECT_FALSE(transparent.getShadowData().has_value());
  EXPECT_FALSE(customised().getShadowData().has_value());  // disabled
}

TEST(ShadowParamsTest, JsonRoundTripThroughTextKeepsTheShadow) {
  KPShadowParams params = customised();
  params.setDisabled(false);
  const auto text = plat::Json::serialize(*params.getShadowData());
  ASSERT_TRUE(text.has_value());
  // Starts from the defaults, so the customised values can only have come from the text. Alpha is
  // the delicate one: 127 / 255 has to come back as 127 even though the reader truncates.
  KPShadowParams read;
  ASSERT_TRUE(read.updateWithData(*plat::Json::parse(*text)));
  Fields expected = kCustomised;
  expected.disabled = false;
  expectFields(read, expected);
}

TEST(ShadowParamsTest, JsonFromOutsideIsReadSafely) {
  struct Case {
    const char* name;
    Value data;
    Fields expected;
  };
  // Builds an expectation by changing a copy of the defaults, so each case names just the fields
  // that should move.
  const auto from = [](auto change) {
    Fields f = kDefaults;
    change(f);
    return f;
  };
  // Alpha is a fraction: 0.5 * 255 = 127.5 is cut to 127, and 2.0 and -0.5 are clamped to 255 and
  // 0. Malformed input is handled in two ways: a corner that isn't exactly two numbers becomes (0,
  // 0), while an alpha given as a string or a colour of two numbers leaves the field alone.
  const Case cases[] = {
      {"half alpha truncates", Value::dictionary({{"alpha", 0.5}}), from([](Fields& f) { f.alpha = 127; })},
      {"alpha above 1", Value::dictionary({{"alpha", 2.0}}), from([](Fields& f) { f.alpha = 255; })},
      {"negative alpha", Value::dictionary({{"alpha", -0.5}}), from([](Fields& f) { f.alpha = 0; })},
      {"alpha as string is ignored", Value::dictionary({{"alpha", "0.5"}}), kDefaults},
      {"missing keys keep the defaults", Value::dictionary(), kDefaults},
      {"corner of three numbers", Value::dictionary({{"tl", Value::array({0.5, 0.5, 0.5})}}),
       from([](Fields& f) { f.tlx = f.tly = 0; })},
      {"corner not an array", Value::dictionary({{"br", "1,1"}}), from([](Fields& f) { f.brx = f.bry = 0; })},
      {"corners read",
       Value::dictionary({{"tr", Value::array({0.25, -0.75})}, {"bl", Value::array({-2, 3})}}),
       from([](Fields& f) {
         f.trx = 0.25f;
         f.try_ = -0.75f;
         // Corners aren't clamped; -2 and 3 are kept as given.
         f.blx = -2;
         f.bly = 3;
       })},
      {"colour with its own alpha", Value::dictionary({{"color", Value::array({12, 34, 56, 0})}}),
       from([](Fields& f) {
         // The fourth number, 0, is dropped, so alpha stays at 200.
         f.red = 12;
         f.green = 34;
         f.blue = 56;
       })},
      {"colour of three numbers, one beyond a byte",
       Value::dictionary({{"color", Value::array({300, -1, 7})}}), from([](Fields& f) {
         // 300 is clamped to 255. Green -1 is clamped to 0, which equals the default, so it isn't
         // set here.
         f.red = 255;
         f.blue = 7;
       })},
      {"colour of two numbers is ignored", Value::dictionary({{"color", Value::array({9, 9})}}), kDefaults},
      {"negative blur", Value::dictionary({{"blur", -3}}), from([](Fields& f) { f.blur = 0; })},
      {"blur read", Value::dictionary({{"blur", 20}}), from([](Fields& f) { f.blur = 20; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KPShadowParams params;
    // True even where the value inside was ignored: the result says that the data was an object,
    // not that anything changed.
    EXPECT_TRUE(params.updateWithData(c.data));
    expectFields(params, c.expected);
  }
}

TEST(ShadowParamsTest, UpdateLeavesDisabledAndRefusesANonObject) {
  KPShadowParams params = customised();
  EXPECT_TRUE(params.updateWithData(Value::dictionary({{"alpha", 1.0}})));
  // The JSON form has no say over the flag, so a disabled shadow stays disabled after an update.
  EXPECT_TRUE(params.disabled());
  EXPECT_EQ(params.alpha(), 255);

  // Null, an array and a string are refused before any field is touched.
  for (const Value& bad : {Value(), Value::array({1, 2}), Value("shadow")}) {
    KPShadowParams untouched = customised();
    EXPECT_FALSE(untouched.updateWithData(bad));
    expectFields(untouched, kCustomised);
  }
}
