/*
 * Exercises Value, which holds null, booleans, numbers, strings, dates, bytes, arrays or
 * dictionaries. The tests split along one line: reading never fails and answers null or a
 * fallback, while writing through a non-const Value creates or replaces what is needed. Equality,
 * copying, printing and the date epochs are pinned as well.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace plat {
namespace {

TEST(ValueTest, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
  Value v = Value::dictionary({{"zebra", 1}, {"apple", 2}});
  v["mango"] = 3;
  // Assigning to an existing key keeps its place, so "zebra" stays first in the list below.
  v["zebra"] = "replaced";
  ASSERT_TRUE(v.isDictionary());
  EXPECT_EQ(v.getDictionary()->keys(), (std::vector<std::string>{"zebra", "apple", "mango"}));
  EXPECT_EQ(v["zebra"].asString(), "replaced");
  EXPECT_EQ(v.size(), 3u);
  EXPECT_TRUE(v.getDictionary()->erase("apple"));
  EXPECT_EQ(v.find("apple"), nullptr);
}

TEST(ValueTest, MissingLookupsAnswerNullWithoutInsertingOrThrowing) {
  // These are const so that lookups use the reading operator; on a non-const Value, indexing by
  // key inserts.
  const Value dictionary = Value::dictionary({{"a", 1}});
  const Value array = Value::array({1, 2});
  const Value number = 5;
  EXPECT_TRUE(dictionary["missing"].isNull());
  EXPECT_EQ(dictionary.size(), 1u);
  EXPECT_TRUE(array[7].isNull());
  EXPECT_TRUE(number["key"].isNull());
  EXPECT_EQ(number.find("key"), nullptr);
  EXPECT_EQ(number.size(), 0u);
}

TEST(ValueTest, ConversionsBetweenNumbersAndFallbacks) {
  struct Case {
    Value value;
    bool asBool;
    std::int64_t asInt;
    double asDouble;
  };
  const double huge = 1e300;
  // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A double beyond the 64-bit
  // range stops at the largest integer, and NaN becomes 0.
  const Case cases[] = {
      {Value(true), true, 1, 1.0},
      {Value(-7), true, -7, -7.0},
      {Value(2.9), true, 2, 2.9},
      {Value(-2.9), true, -2, -2.9},
      {Value(huge), true, std::numeric_limits<std::int64_t>::max(), huge},
      {Value(std::nan("")), true, 0, std::nan("")},
      {Value("12"), false, 99, 99.0},  // strings are not numbers: the fallback
      {Value(), false, 99, 99.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toString());
    EXPECT_EQ(c.value.asBool(false), c.asBool);
    if (c.value.isNumber()) {
      EXPECT_EQ(c.value.asInt(99), c.asInt);
      // NaN is unequal even to itself, so comparing it would always fail.
      if (!std::isnan(c.asDouble)) {
        EXPECT_DOUBLE_EQ(c.value.asDouble(99), c.asDouble);
      }
    } else {
      EXPECT_EQ(c.value.asInt(99), 99);
      EXPECT_DOUBLE_EQ(c.value.asDouble(99), 99.0);
    }
  }
}

TEST(ValueTest, EqualityNeedsSameTypesAndIgnoresDictionaryOrder) {
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value(true));
  EXPECT_NE(Value("1"), Value(1));
  EXPECT_EQ(Value::dictionary({{"a", 1}, {"b", Value::array({1, "x"})}}),
            Value::dictionary({{"b", Value::array({1, "x"})}, {"a", 1}}));
  EXPECT_NE(Value::array({1, 2}), Value::array({2, 1}));
  EXPECT_NE(Value::dictionary({{"a", 1}}), Value::dictionary({{"a", 1}, {"b", 2}}));
  EXPECT_EQ(Value(Date{5.5}), Value(Date{5.5}));
}

TEST(ValueTest, CopiesAreDeep) {
  Value original = Value::dictionary({{"list", Value::array({1})}});
  Value copy = original;
  // Two items here against one in the original show that nested arrays are copied too, not shared.
  copy["list"].push_back(2);
  EXPECT_EQ(original["list"].size(), 1u);
  EXPECT_EQ(copy["list"].size(), 2u);
}

TEST(ValueTest, PrintsReadably) {
  Value v = Value::dictionary({{"name", "Layer \"1\""},
                               {"opacity", 0.5},
                               {"count", 3},
                               {"whole", 2.0},
                               {"hidden", false},
                               {"none", Value()},
                               {"bytes", Value::data("\x01\xab", 2)},
                               {"when", Date{0}},
                               {"list", Value::array({1, "x"})}});
  // A whole double prints as "2.0", which keeps it apart from the integer 3, and entries appear in
  // insertion order.
  EXPECT_EQ(
      v.toString(),
      "{\"name\": \"Layer \\\"1\\\"\", \"opacity\": 0.5, \"count\": 3, \"whole\": 2.0, \"hidden\": false, "
      "\"none\": null, \"bytes\": <2 bytes: 01 ab>, \"when\": @2001-01-01T00:00:00Z, \"list\": [1, \"x\"]}");
  std::ostringstream stream;
  stream << Value::array();
  EXPECT_EQ(stream.str(), "[]");
}

TEST(ValueTest, DatesConvertBetweenEpochs) {
  // 978307200 is 2001-01-01T00:00:00Z in Unix seconds, the zero of the reference date. The time
  // point below lies 60 seconds later.
  Date reference = Date::fromUnixSeconds(978307200.0);
  EXPECT_DOUBLE_EQ(reference.secondsSinceReferenceDate, 0.0);
  auto point = std::chrono::system_clock::time_point(std::chrono::seconds(978307260));
  EXPECT_DOUBLE_EQ(Date::fromTimePoint(point).secondsSinceReferenceDate, 60.0);
  EXPECT_EQ(Date{60.0}.toTimePoint(), point);
}

TEST(ValueTest, MutatingAccessorsConvertNullButReplaceOtherTypes) {
  Value v;
  v["a"]["b"] = 1;  // nested dictionaries appear on demand
  EXPECT_EQ(v["a"]["b"].asInt(), 1);
  Value list;
  list.push_back("x");
  EXPECT_TRUE(list.isArray());
  Value number = 4;
  // The 4 is dropped, not kept as a first element: the number becomes an empty array and then
  // receives the 1.
  number.push_back(1);
  EXPECT_EQ(number, Value::array({1}));
}

}  // namespace
}  // namespace plat
