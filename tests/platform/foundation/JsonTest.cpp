/*
 * Checks that JSON text and Value trees convert into each other without losing type, key order or
 * text. Values are serialized and parsed back for comparison, while malformed text, extreme
 * nesting and unrepresentable numbers must come back as an empty optional instead of a partial
 * result. The tests share no state.
 */
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plat {
namespace {

TEST(JsonTest, RoundTripKeepsTypesAndKeyOrder) {
  Value original = Value::dictionary({{"zeta", 1},
                                      {"alpha", 1.0},
                                      {"neg", -5},
                                      {"big", std::numeric_limits<std::int64_t>::max()},
                                      {"pi", 3.141592653589793},
                                      {"flag", true},
                                      {"none", Value()},
                                      {"text", "quote \" slash \\ \xE2\x9C\x93 \n"},
                                      {"list", Value::array({1, Value::array(), Value::dictionary()})}});
  for (bool pretty : {false, true}) {
    auto text = Json::serialize(original, pretty);
    ASSERT_TRUE(text.has_value());
    auto back = Json::parse(*text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, original);
    // Asserted apart from the equality above, so the check holds even if equality does not tell
    // 1.0 from 1.
    EXPECT_TRUE((*back)["alpha"].isReal());
    // A sorted dictionary would put alpha first.
    EXPECT_EQ(back->getDictionary()->keys().front(), "zeta");
  }
}

TEST(JsonTest, ParsesNumbersAsTheirKind) {
  struct Case {
    const char* text;
    Value expected;
  };
  const Case cases[] = {
      {"1", Value(1)},
      {"1.0", Value(1.0)},
      {"-0", Value(0)},
      {"1e2", Value(100.0)},
      {"18446744073709551615", Value(18446744073709551615.0)},  // beyond int64: a real
      {"\"\\u00e9\"", Value("\xC3\xA9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = Json::parse(c.text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.expected);
  }
}

TEST(JsonTest, RefusesBadTextAndDeepNesting) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "[1] trailing", "\"\\ud800\""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Json::parse(text).has_value());
  }
  // The brackets are balanced, so depth is the only reason to refuse; 100 levels must still parse.
  std::string deep(100000, '[');
  EXPECT_FALSE(Json::parse(deep + std::string(100000, ']')).has_value());
  std::string fine(100, '[');
  EXPECT_TRUE(Json::parse(fine + std::string(100, ']')).has_value());
}

TEST(JsonTest, DataAndDatesBecomeStringsAndNonFiniteRealsAreRefused) {
  // The explicit length is needed because the first byte is zero. The bytes 00 FF 10 become AP8Q
  // in base64, and Date{0} counts from 2001, not 1970.
  Value v = Value::dictionary({{"bytes", Value::data("\x00\xff\x10", 3)}, {"when", Date{0}}});
  EXPECT_EQ(Json::serialize(v), R"({"bytes":"AP8Q","when":"2001-01-01T00:00:00Z"})");
  EXPECT_FALSE(Json::serialize(Value::array({std::nan("")})).has_value());
  EXPECT_FALSE(Json::serialize(Value(std::numeric_limits<double>::infinity())).has_value());
}

}  // namespace
}  // namespace plat
