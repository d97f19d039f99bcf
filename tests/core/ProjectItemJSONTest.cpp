/*
 * Checks how text and shape items take in JSON from a project. Each test parses a literal, hands
 * it to updateWithJSONData and then looks at the item's data: a well-formed dictionary is applied
 * with unknown keys dropped, while one wrong type or range refuses the update and leaves the item
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Json.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"

using plat::Value;

namespace {

// A parse failure is recorded here and an empty Value returned, so a typo in a literal cannot pass
// as a refusal by the item.
Value parsed(const std::string& text) {
  auto value = plat::Json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

TEST(ProjectItemJSONTest, WellFormedItemsKeepTheirKnownKeysOnly) {
  KPTextData text;
  ASSERT_TRUE(text.updateWithJSONData(parsed(R"({"text": "Hi", "font": "Sans", "scale": 0.5,
      "center": [0.5, 0.25], "textColor": [255, 0, 0], "alignment": "left", "shadowOpacity": 1,
      "textureIndex": 2, "script": "rm -rf /", "nested": {"deep": [1]}})")));
  const Value data = text.getData();
  EXPECT_FALSE(data.contains("script"));
  EXPECT_FALSE(data.contains("nested"));
  EXPECT_EQ(data["text"], Value("Hi"));
  EXPECT_EQ(data["center"], Value::array({0.5, 0.25}));
  // Three components were given; the alpha is filled in as 255.
  EXPECT_EQ(data["textColor"], Value::array({255, 0, 0, 255}));
  EXPECT_EQ(data["alignment"], Value("left"));
  EXPECT_EQ(data["textureIndex"], Value(2));

  KPShapeData shape;
  ASSERT_TRUE(shape.updateWithJSONData(parsed(R"({"shapeID": 3, "vectorID": -1, "fill": true,
      "centerX": [0.5, 0.5], "sizeX": [0.2, 0.1], "strokeColor": [0, 0, 255, 128], "scale": 2,
      "opacity": 0.5, "extra": "x"})")));
  EXPECT_FALSE(shape.getData().contains("extra"));
  EXPECT_EQ(shape.getData()["strokeColor"], Value::array({0, 0, 255, 128}));
  EXPECT_EQ(shape.scale(), 2.0);
  EXPECT_EQ(KPShapeData::fromData(Value::dictionary())->scale(), 1.0);  // a missing number takes the default
}

TEST(ProjectItemJSONTest, ItemsWithAWrongTypeOrRangeAreRefusedAndLeftUnchanged) {
  // Each entry but the first, which is no dictionary, has a single bad field. 1e300 is a valid
  // double, so that entry tests the range and not the parser.
  const char* badTexts[] = {
      R"("just a string")",
      R"({"text": 5})",
      R"({"font": ["Sans"]})",
      R"({"scale": -1})",
      R"({"scale": "big"})",
      R"({"center": [1, 2, 3]})",
      R"({"center": [1e300, 0]})",
      R"({"angle": true})",
      R"({"textColor": [300, 0, 0]})",
      R"({"textColor": [1, 2]})",
      R"({"textColor": [0.5, 0, 0]})",
      R"({"textureIndex": 1.5})",
      R"({"shadowOpacity": 2})",
      R"({"shadowBlur": -3})",
  };
  for (const char* json : badTexts) {
    SCOPED_TRACE(json);
    KPTextData text;
    EXPECT_FALSE(text.updateWithJSONData(parsed(json)));
    EXPECT_EQ(text.getData(), KPTextData().getData());
  }
  // A vectorID of 3000000000 exceeds the signed 32-bit maximum of 2147483647.
  const char* badShapes[] = {
      R"([1, 2])",
      R"({"fill": 1})",
      R"({"shapeID": -2})",
      R"({"vectorID": 3000000000})",
      R"({"opacity": 1.5})",
      R"({"scale": 1e9})",
      R"({"strokeWidth": -1})",
      R"({"point1": ["a", 0]})",
      R"({"strokeColor": [0, 0, 0, 0, 0]})",
  };
  for (const char* json : badShapes) {
    SCOPED_TRACE(json);
    KPShapeData shape;
    // 4 differs from the default scale of 1, so falling back to defaults would be noticed as well.
    shape.setScale(4);
    EXPECT_FALSE(shape.updateWithJSONData(parsed(json)));
    EXPECT_EQ(shape.scale(), 4.0);
  }
}

}  // namespace
