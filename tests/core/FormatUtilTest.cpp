/*
 * Checks the conversions between colours, points, sizes or text alignments and the JSON values or
 * strings that represent them. Expected values are mostly written as JSON text and parsed by a
 * small helper, so the tables read like stored data. Writing and reading are tested apart, and
 * points also make a full trip through serialized text to show what precision survives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KPFormatUtil.h"
#include "platform/foundation/Json.h"

using plat::Value;
using plat::graphics::Color;
using plat::graphics::TextAlignment;

namespace {

// Text that does not parse yields a default Value instead of a failure, so a typo in a table would
// be tested as that value.
Value json(const char* text) {
  return plat::Json::parse(text).value_or(Value());
}

TEST(FormatUtilTest, ColoursAreRoundedBytes) {
  EXPECT_EQ(KPFormatUtil::arrayFromColor({1, 0, 0, 1}), json("[255, 0, 0, 255]"));
  // Alpha 0.5 gives 127.5 and is written as 128, so bytes are rounded; cutting off the fraction
  // would give 127.
  EXPECT_EQ(KPFormatUtil::arrayFromColor({0.2, 0.4, 0.6, 0.5}), json("[51, 102, 153, 128]"));
}

TEST(FormatUtilTest, ColoursFromArrays) {
  struct Case {
    const char* text;
    std::optional<Color> expected;
  };
  // Three numbers mean an opaque colour, a fourth is the alpha (51 / 255 = 0.2) and a fifth is
  // ignored. Fewer than three, or a value that is not an array, gives no colour. 255.9 must still
  // come out as exactly 1.
  const std::vector<Case> cases = {
      {"[10, 20, 30]", Color{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}},
      {"[10, 20, 30, 51, 99]", Color{10 / 255.0, 20 / 255.0, 30 / 255.0, 0.2}},
      {"[255.9, 0, 0, 255]", Color{1, 0, 0, 1}},
      {"[10, 20]", std::nullopt},
      {"null", std::nullopt},
      {"{\"r\": 1, \"g\": 2, \"b\": 3}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KPFormatUtil::colorFromArray(json(c.text)), c.expected);
  }
}

TEST(FormatUtilTest, PointsAndSizesNeedExactlyTwoNumbers) {
  struct Case {
    const char* text;
    plat::Point expected;
  };
  // A wrong count or type gives zeros, which a caller cannot tell from a stored [0, 0]. The string
  // case shows that text is not split at its comma.
  const std::vector<Case> cases = {
      {"[0.5, 7]", {0.5, 7}}, {"[1, 2, 3]", {0, 0}}, {"[4]", {0, 0}}, {"\"1,2\"", {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KPFormatUtil::pointFromArray(json(c.text)), c.expected);
    EXPECT_EQ(KPFormatUtil::sizeFromArray(json(c.text)), (plat::Size{c.expected.x, c.expected.y}));
  }
}

TEST(FormatUtilTest, PointsTravelInSinglePrecisionThroughJsonText) {
  const Value written = KPFormatUtil::arrayFromPoint({0.1, 0.2});
  const auto text = plat::Json::serialize(written);
  ASSERT_TRUE(text.has_value());
  const plat::Point read = KPFormatUtil::pointFromArray(json(text->c_str()));
  // 0.1 has no exact binary form, so narrowing it to float changes its value, and widening it
  // again does not restore the double. 640 and 480.5 below are exact in single precision and
  // therefore return unchanged.
  EXPECT_EQ(read, (plat::Point{0.1f, 0.2f}));
  EXPECT_NE(read.x, 0.1);
  EXPECT_EQ(KPFormatUtil::sizeFromArray(KPFormatUtil::arrayFromSize({640, 480.5})), (plat::Size{640, 480.5}));
}

TEST(FormatUtilTest, TextAlignmentNames) {
  // Writing loses information: Natural and Justified both become "center", so reading the name
  // back gives Center.
  const std::vector<std::pair<TextAlignment, const char*>> written = {{TextAlignment::Left, "left"},
                                                                      {TextAlignment::Center, "center"},
                                                                      {TextAlignment::Right, "right"},
                                                                      {TextAlignment::Natural, "center"},
                                                                      {TextAlignment::Justified, "center"}};
  for (const auto& [alignment, name] : written)
    EXPECT_EQ(KPFormatUtil::textAlignmentToString(alignment), name);

  // Names are matched with case, and an unknown name falls back to Center instead of reporting an
  // error.
  const std::vector<std::pair<const char*, TextAlignment>> read = {{"left", TextAlignment::Left},
                                                                   {"right", TextAlignment::Right},
                                                                   {"center", TextAlignment::Center},
                                                                   {"Left", TextAlignment::Center},
                                                                   {"", TextAlignment::Center}};
  for (const auto& [name, alignment] : read) EXPECT_EQ(KPFormatUtil::stringToTextAlignment(name), alignment);
}

}  // namespace
