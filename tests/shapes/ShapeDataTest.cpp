// The shape object: its defaults, copies and comparison, its JSON and
// keyed-archive forms (goldens, round trips, other installations' archives)
// and the checks both readers make of outside input.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "document/KPLayerItemsArchive.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "shapes/KPShapeData.h"
#include "support/ArchiveKeys.h"
#include "support/SourceTree.h"

using plat::Value;
using plat::graphics::Color;

namespace {

// ASSERT_TRUE cannot be used in a function that returns a value, so a parse failure is recorded
// with the text and the caller goes on with an empty Value. The test still fails, even if its
// later checks happen to pass.
Value parsed(const std::string& text) {
  auto value = plat::Json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

// An arrow whose every field differs from the defaults, in values a float
// holds exactly.
KPShapeData styledShape() {
  // Tests read these values as known starting points, so changing one means checking the goldens
  // and the tables of changes below. A new value should stay exact as a float and differ from the
  // default, or a lost field would go unnoticed.
  KPShapeData shape;
  shape.setFill(true);
  shape.setSymmetry(true);
  shape.setShapeToolID(1);
  // Tool ID 1 has no figure, so the readers carry this number through unchanged. With a tool that
  // has a figure, the reader would replace it and the round trips would no longer compare equal.
  shape.setVectorID(-6);
  // Neither stored form writes the action type. A value other than 0 lets the tests tell a kept
  // one (3, after duplicate or an update) from a reset one (0, after reading into a new shape).
  shape.setActionType(3);
  shape.setAngle(-0.5);
  shape.setZoom(1.5);
  // Exact as floats, but not as bytes: 0.5 * 255 is 127.5. The archive therefore gives these
  // channels back unchanged, while the JSON form returns 128/255 for the 0.5.
  shape.setStrokeColor({1, 0.5, 0.25, 1});
  shape.setStrokeWidth(6);
  shape.setOpacity(0.875);
  shape.setShadowColor({0, 0, 0.5, 1});
  shape.setShadowOpacity(0.75);
  shape.setShadowBlurRadius(0.25);
  shape.setOriginalZoom(2);
  shape.setScale(0.625);
  shape.setCenter({0.25, 0.75});
  shape.setSize({0.125, 0.375});
  shape.setPoint1({0.0625, 0.125});
  shape.setPoint2({0.875, 0.9375});
  shape.setShadowOffset({0.625, 0.375});
  return shape;
}

// An unreadable fixture is recorded under its name and gives empty bytes, so the caller runs on
// and usually fails a second time at its own size check. The first failure is the one to look at.
std::vector<uint8_t> fixture(const std::string& name) {
  const auto bytes = plat::FileUtils::readFile(testsupport::sourcePath("tests/shapes/fixtures/" + name));
  EXPECT_TRUE(bytes) << name;
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// Takes the dictionaries of a shape list through the JSON reader. A refused entry is recorded and
// left out, so the result can be shorter than the list and later shapes move up; callers assert
// the size before they index.
std::vector<KPShapeData> shapesOf(const std::optional<Value>& list) {
  std::vector<KPShapeData> shapes;
  EXPECT_TRUE(list && list->isArray());
  // The expectation above does not stop the function, so this return is what keeps the loop from
  // dereferencing a missing list.
  if (!list || !list->isArray()) return shapes;
  for (const Value& item : *list->getArray()) {
    const auto shape = KPShapeData::fromData(item);
    EXPECT_TRUE(shape);
    if (shape) shapes.push_back(*shape);
  }
  return shapes;
}

// Every field the two stored forms keep, compared exactly.
void expectSameStoredFields(const KPShapeData& a, const KPShapeData& b) {
  // This comparison skips scale, original zoom, action type and colour alphas. The first two are
  // stored, so they are compared separately below; a test that cares about an alpha or the action
  // type has to check it itself.
  EXPECT_TRUE(a.isEqualToShapeData(b));
  EXPECT_EQ(a.scale(), b.scale());
  EXPECT_EQ(a.originalZoom(), b.originalZoom());
}

}  // namespace

// Both readers fill missing keys with these values, so changing a default also changes how sparse
// stored shapes read and draw.
TEST(ShapeDataTest, ANewShapeIsStockFigureOneWithTheDefaults) {
  const KPShapeData shape;
  EXPECT_FALSE(shape.fill());
  EXPECT_FALSE(shape.symmetry());
  EXPECT_EQ(shape.shapeToolID(), 7);
  EXPECT_EQ(shape.vectorID(), 1);
  EXPECT_EQ(shape.actionType(), 0);
  EXPECT_EQ(shape.angle(), 0);
  EXPECT_EQ(shape.zoom(), 1);
  EXPECT_EQ(shape.strokeColor(), Color::white());
  EXPECT_EQ(shape.strokeWidth(), 2.0);
  EXPECT_EQ(shape.opacity(), 1.0);
  EXPECT_EQ(shape.shadowColor(), Color::black(0));
  EXPECT_EQ(shape.shadowOpacity(), 0);
  EXPECT_EQ(shape.shadowBlurRadius(), 0);
  EXPECT_EQ(shape.originalZoom(), 1);
  EXPECT_EQ(shape.scale(), 1);
  EXPECT_EQ(shape.center(), (plat::Point{0.5, 0.5}));
  EXPECT_EQ(shape.size(), (plat::Size{0.5, 0.5}));
  EXPECT_EQ(shape.point1(), (plat::Point{0.9, 0.9}));
  EXPECT_EQ(shape.point2(), (plat::Point{0.1, 0.1}));
  EXPECT_EQ(shape.shadowOffset(), (plat::Size{0, 0}));
}

// Two tables hold one change each to a copy of the same source: those the comparison must overlook
// and those it must notice. A new field belongs in one of them. Code that wants to compare
// contents needs isEqualToShapeData, since isEqual answers false.
TEST(ShapeDataTest, ComparisonIgnoresScaleOriginalZoomActionTypeAndColourAlphas) {
  const KPShapeData source = styledShape();
  const auto copy = source.duplicate();
  EXPECT_TRUE(copy->isEqualToShapeData(source));
  // isEqualToShapeData cannot see the original zoom or the action type, so a duplicate that lost
  // them would still pass the line above.
  EXPECT_EQ(copy->originalZoom(), 2) << "a duplicate keeps the original zoom";
  EXPECT_EQ(copy->actionType(), 3) << "and the action type";
  EXPECT_FALSE(source.isEqual(source)) << "plain equality answers no, even for itself";

  const std::vector<std::function<void(KPShapeData&)>> ignored = {
      [](auto& s) { s.setScale(9); },
      [](auto& s) { s.setOriginalZoom(9); },
      [](auto& s) { s.setActionType(1); },
      [](auto& s) {
        // Red, green and blue repeat the source, so only the alpha moves, from 1 to 0.1.
        s.setStrokeColor({1, 0.5, 0.25, 0.1});
      },
      [](auto& s) {
        s.setShadowColor({0, 0, 0.5, 0});
      },
  };
  for (size_t i = 0; i < ignored.size(); ++i) {
    // A fresh copy for each entry, so that a failure belongs to the change with the printed index
    // and not to an earlier one.
    KPShapeData changed = source;
    ignored[i](changed);
    EXPECT_TRUE(changed.isEqualToShapeData(source)) << "ignored change " << i;
  }
  // Each value here must differ from the one in styledShape, or its entry fails without any fault
  // in the comparison: opacity goes from 0.875 to 1, zoom from 1.5 to 1, and the empty points and
  // sizes become zeros.
  const std::vector<std::function<void(KPShapeData&)>> compared = {
      [](auto& s) { s.setAngle(0); },
      [](auto& s) { s.setCenter({}); },
      [](auto& s) { s.setFill(false); },
      [](auto& s) { s.setOpacity(1); },
      [](auto& s) { s.setPoint1({}); },
      [](auto& s) { s.setPoint2({}); },
      [](auto& s) { s.setShadowBlurRadius(0); },
      [](auto& s) {
        // Only blue changes, from 0.5 to 0.25, which shows that the channels count although the
        // alpha does not.
        s.setShadowColor({0, 0, 0.25, 1});
      },
      [](auto& s) { s.setShadowOffset({}); },
      [](auto& s) { s.setShadowOpacity(0); },
      [](auto& s) { s.setShapeToolID(0); },
      [](auto& s) { s.setSize({}); },
      [](auto& s) {
        s.setStrokeColor({1, 1, 0.25, 1});
      },
      [](auto& s) { s.setStrokeWidth(1); },
      [](auto& s) { s.setSymmetry(false); },
      [](auto& s) { s.setVectorID(0); },
      [](auto& s) { s.setZoom(1); },
  };
  for (size_t i = 0; i < compared.size(); ++i) {
    KPShapeData changed = source;
    compared[i](changed);
    EXPECT_FALSE(changed.isEqualToShapeData(source)) << "compared change " << i;
  }
}

TEST(ShapeDataTest, TheJsonFormIsTheGolden) {
  KPShapeData shape = styledShape();
  shape.setPoint1({0.9, 0.9});                // no float holds 0.9
  // As bytes, 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75 becomes 64. The alpha is
  // written as the fourth entry, also 128.
  shape.setStrokeColor({1, 0.5, 0.25, 0.5});  // halves round away from zero
  // The keys do not always match the field: centerX and sizeX each hold a pair with both
  // coordinates. Stored shapes depend on these spellings.
  const Value expected = parsed(R"({
      "angle": -0.5, "centerX": [0.25, 0.75], "fill": true, "opacity": 0.875, "zoomOriginal": 2,
      "point1": [0.8999999761581421, 0.8999999761581421], "point2": [0.875, 0.9375],
      "shadowBlurRadius": 0.25, "shadowColor": [0, 0, 128, 255], "shadowOffset": [0.625, 0.375],
      "shadowOpacity": 0.75, "shapeID": 1, "sizeX": [0.125, 0.375], "scale": 0.625,
      "strokeColor": [255, 128, 64, 128], "strokeWidth": 6, "symmetry": true, "vectorID": -6, "zoom": 1.5})");
  const Value data = shape.getData();
  std::vector<std::string> keys;
  // Collected in the dictionary's own order, which is not alphabetical, so the check below pins
  // the order as well as the names. It also catches an added key, which the loop over the expected
  // values would miss.
  for (const auto& [key, value] : *data.getDictionary()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"angle", "centerX", "fill", "opacity", "zoomOriginal", "point1",
                                            "point2", "shadowBlurRadius", "shadowColor", "shadowOffset",
                                            "shadowOpacity", "shapeID", "sizeX", "scale", "strokeColor",
                                            "strokeWidth", "symmetry", "vectorID", "zoom"}));
  // Comparing as doubles lets the 6 in the literal match a stroke width written as a float. Arrays
  // are compared entry by entry, after their sizes are asserted so that the index stays in range.
  for (const auto& [key, value] : *expected.getDictionary()) {
    ASSERT_TRUE(data.contains(key)) << key;
    EXPECT_EQ(data[key].asDouble(), value.asDouble()) << key;
    if (value.isArray()) {
      ASSERT_EQ(data[key].size(), value.size()) << key;
      for (size_t i = 0; i < value.size(); ++i)
        EXPECT_EQ(data[key][i].asDouble(), value[i].asDouble()) << key;
    }
  }
  // The comparison through asDouble cannot tell 1 from 1.0 or true, so the types that the reader
  // insists on are checked here.
  EXPECT_TRUE(data["shapeID"].isInteger());
  EXPECT_TRUE(data["vectorID"].isInteger());
  EXPECT_TRUE(data["fill"].isBool());
}

TEST(ShapeDataTest, TheJsonFormRoundTripsInStepsOfAByteAndAtFloatPrecision) {
  KPShapeData shape = styledShape();
  shape.setPoint1({0.9, 0.9});
  shape.setStrokeColor({1, 0.5, 0.25, 1});
  // Going through text, and not only through the Value, also checks that the digits written are
  // enough to bring back the same float.
  const auto written = plat::Json::serialize(shape.getData(), false);
  ASSERT_TRUE(written);
  const auto read = KPShapeData::fromData(parsed(*written));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->point1().x, 0.8999999761581421);
  EXPECT_EQ(read->strokeColor(), Color::fromBytes(255, 128, 64, 255)) << "0.5 comes back as 128/255";
  EXPECT_EQ(read->actionType(), 0) << "never written";
  // The expected shape is the source with the losses of the format applied: 0.9 narrowed to a
  // float and the 0.5 channels moved to 128/255. Everything else has to come back exactly.
  KPShapeData expected = shape;
  expected.setPoint1({double(0.9f), double(0.9f)});
  expected.setStrokeColor(Color::fromBytes(255, 128, 64, 255));
  expected.setShadowColor(Color::fromBytes(0, 0, 128, 255));
  expectSameStoredFields(*read, expected);

  // Three colour entries are opaque; four carry the alpha.
  const auto opaque = KPShapeData::fromData(parsed(R"({"strokeColor": [0, 51, 255]})"));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->strokeColor(), Color::fromBytes(0, 51, 255, 255));
}

TEST(ShapeDataTest, MissingJsonKeysTakeTheValuesOfANewShapeSoThatItStillDraws) {
  // A line from another installation with its ends only: it keeps a white
  // stroke of width 2 at full opacity, not "no colour" and zeros.
  const auto sparse = KPShapeData::fromData(parsed(R"({"shapeID": 0, "point1": [0.1, 0.2],
      "point2": [0.7, 0.8]})"));
  ASSERT_TRUE(sparse);
  KPShapeData expected;
  expected.setShapeToolID(0);
  expected.setPoint1({double(0.1f), double(0.2f)});
  expected.setPoint2({double(0.7f), double(0.8f)});
  // Comparing the whole JSON form also covers scale, original zoom and the colour alphas, which
  // isEqualToShapeData would pass over.
  EXPECT_EQ(sparse->getData(), expected.getData());
  EXPECT_EQ(sparse->strokeColor(), Color::white());

  // An object that had other values takes a new shape's for what is missing,
  // and keeps its in-memory action type.
  KPShapeData shape = styledShape();
  // An update replaces the stored fields and does not merge into them: the stroke width of 6 falls
  // back to 2 because the key is absent.
  ASSERT_TRUE(shape.updateWithJSONData(parsed(R"({"shapeID": 0})")));
  EXPECT_EQ(shape.strokeWidth(), 2.0);
  EXPECT_EQ(shape.actionType(), 3);
}

TEST(ShapeDataTest, AFigureTakesTheFigureOfItsToolID) {
  // Where the tool has a figure, the stored vectorID has no say: tool 10 reads as figure 3 whether
  // 1 or 3 was stored.
  const std::pair<const char*, int32_t> cases[] = {
      {R"({"shapeID": 10, "vectorID": 1})", 3},   // disagrees: the tool ID wins
      {R"({"shapeID": 10, "vectorID": 3})", 3},   // agrees
      {R"({"shapeID": 60})", 53},                 // missing
      {R"({"shapeID": 1, "vectorID": 12})", 12},  // no figure: carried unchanged
  };
  for (const auto& [json, vectorID] : cases) {
    const auto shape = KPShapeData::fromData(parsed(json));
    ASSERT_TRUE(shape) << json;
    EXPECT_EQ(shape->vectorID(), vectorID) << json;
  }
}

TEST(ShapeDataTest, DamagedJsonIsRefusedAndLeavesTheObjectAlone) {
  // Each entry breaks one rule, of type, range or length. A flag must be a real boolean, so 1 is
  // refused; 3000000000 is above the 32-bit maximum of 2147483647; points and sizes need exactly
  // two entries; colours need whole bytes and at most four of them.
  const char* damaged[] = {
      R"([1, 2])",
      R"({"fill": 1})",
      R"({"symmetry": "yes"})",
      R"({"shapeID": -2})",
      R"({"shapeID": 1.5})",
      R"({"vectorID": 3000000000})",
      R"({"opacity": 1.5})",
      R"({"shadowOpacity": -0.1})",
      R"({"scale": 1e9})",
      R"({"strokeWidth": -1})",
      R"({"zoom": -1})",
      R"({"angle": "left"})",
      R"({"point1": ["a", 0]})",
      R"({"centerX": [1, 2, 3]})",
      R"({"sizeX": [1e300, 0]})",
      R"({"strokeColor": [0, 0, 0, 0, 0]})",
      R"({"shadowColor": [0.5, 0, 0]})",
  };
  for (const char* json : damaged) {
    // Names the JSON text in failures raised inside expectSameStoredFields too, which knows
    // nothing of the entry being tried.
    SCOPED_TRACE(json);
    KPShapeData shape = styledShape();
    EXPECT_FALSE(shape.updateWithJSONData(parsed(json)));
    // A refused update must change nothing, including the fields whose keys are missing. A reader
    // that assigned as it went could already have put defaults in, such as a stroke width of 2 in
    // place of 6, before it met the bad value.
    expectSameStoredFields(shape, styledShape());
    EXPECT_FALSE(KPShapeData::fromData(parsed(json)));
  }
  KPShapeData shape;
  // JSON text has no way to write NaN or infinity, so these values are built directly. They show
  // that the reader checks for finite numbers itself and does not leave that to the parser.
  EXPECT_FALSE(shape.updateWithJSONData(Value::dictionary({{"angle", std::nan("")}})));
  EXPECT_FALSE(shape.updateWithJSONData(Value::dictionary({{"zoom", INFINITY}})));
}

TEST(ShapeDataTest, TheArchiveHasItsKeysInOrderWithTheirTypes) {
  KPShapeData shape = styledShape();
  // The alpha of 0.5 has no key in the list below: the archive keeps three channels per colour.
  // The shadow opacity of 0.75 is a field of its own and is stored.
  shape.setShadowColor({0, 0, 0.5, 0.5});
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(shape);
  ASSERT_TRUE(archive);
  // Unlike the JSON form, each coordinate has its own key here, so centerX is a single number, and
  // colour channels are floats from 0 to 1 instead of bytes. The float literals matter, since the
  // types are part of what is compared.
  const documenttest::ArchivedKeys expected{
      {"shapeID", Value(1)},
      {"vectorID", Value(-6)},
      {"centerX", Value(0.25f)},
      {"centerY", Value(0.75f)},
      {"sizeX", Value(0.125f)},
      {"sizeY", Value(0.375f)},
      {"angle", Value(-0.5f)},
      {"point1X", Value(0.0625f)},
      {"point1Y", Value(0.125f)},
      {"point2X", Value(0.875f)},
      {"point2Y", Value(0.9375f)},
      {"zoom", Value(1.5f)},
      {"zoomOriginal", Value(2.0f)},
      {"scale", Value(0.625f)},
      {"shapeRed", Value(1.0f)},
      {"shapeGreen", Value(0.5f)},
      {"shapeBlue", Value(0.25f)},
      {"strokeWidth", Value(6.0f)},
      {"opacity", Value(0.875f)},
      {"shadowRed", Value(0.0f)},
      {"shadowGreen", Value(0.0f)},
      {"shadowBlue", Value(0.5f)},
      {"shadowOpacity", Value(0.75f)},
      {"shadowOffsetX", Value(0.625f)},
      {"shadowOffsetY", Value(0.375f)},
      {"shadowBlurRadius", Value(0.25f)},
      {"fill", Value(true)},
      {"symmetry", Value(true)},
  };
  EXPECT_EQ(documenttest::archivedRootKeys(*archive), expected);
}

TEST(ShapeDataTest, TheArchiveRoundTripsAtFloatPrecisionWithOpaqueColours) {
  KPShapeData shape = styledShape();
  shape.setPoint1({0.9, 0.9});
  shape.setStrokeColor({1, 0.5, 0.25, 0.5});
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObject(shape);
  ASSERT_TRUE(archive);
  plat::KeyedUnarchiver::Options options;
  KPLayerItemsArchive::admitShapeItems(options);
  const auto read = plat::KeyedUnarchiver::unarchiveObjectOfType<KPShapeData>(*archive, options);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->isDamaged());
  EXPECT_EQ(read->point1().x, 0.8999999761581421);
  EXPECT_EQ(read->strokeColor(), (Color{1, 0.5, 0.25, 1})) << "the alpha is not stored";
  EXPECT_EQ(read->opacity(), 0.875) << "the transparency the user sees survives";
  EXPECT_EQ(read->actionType(), 0);
  KPShapeData expected = shape;
  // Only the point needs narrowing, because the 0.5 channels are exact as floats. The lost stroke
  // alpha needs no adjustment, as the comparison ignores it.
  expected.setPoint1({double(0.9f), double(0.9f)});
  expectSameStoredFields(*read, expected);

  // A layer's list goes through as shape objects.
  const auto list = KPLayerItemsArchive::archivedShapeList(Value::array({shape.getData()}));
  // The list goes in as dictionaries but is archived as shape objects; the cast below proves it,
  // where comparing the values alone would not.
  ASSERT_TRUE(list);
  const auto item = plat::KeyedUnarchiver::unarchiveItem(*list, options);
  ASSERT_TRUE(item && item->array() && item->array()->size() == 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPShapeData>((*item->array())[0].object()));
  // Compared with the shape that was read, not the source, whose JSON would still carry a stroke
  // alpha of 128 where the archive gives 255. The list's green passed through bytes as 128/255 and
  // the other stayed 0.5, yet both are written as 128.
  EXPECT_EQ(KPLayerItemsArchive::unarchivedShapeList(*list), Value::array({read->getData()}));
}

TEST(ShapeDataTest, AnotherInstallationsArchiveReadsWhole) {
  const auto shapes = shapesOf(KPLayerItemsArchive::unarchivedShapeList(fixture("shape-foreign.archive")));
  // Has to stop the test on a mismatch, since the lines below index three shapes.
  ASSERT_EQ(shapes.size(), 3u);
  const KPShapeData& line = shapes[0];
  EXPECT_EQ(line.shapeToolID(), 0);
  EXPECT_EQ(line.point1(), (plat::Point{0.125, 0.25}));
  EXPECT_EQ(line.point2(), (plat::Point{0.875, 0.25}));
  EXPECT_EQ(line.originalZoom(), 2);
  EXPECT_EQ(line.scale(), 1.5);
  // unarchivedShapeList hands the shapes on in their JSON form, so colours arrive here in steps of
  // a byte whatever floats the archive holds.
  EXPECT_EQ(line.strokeColor(), Color::fromBytes(255, 128, 0, 255));
  EXPECT_EQ(line.strokeWidth(), 4);
  EXPECT_EQ(line.opacity(), 0.75);
  EXPECT_EQ(line.shadowColor(), Color::fromBytes(0, 0, 64, 255));
  EXPECT_EQ(line.shadowOpacity(), 0.5);
  EXPECT_EQ(line.shadowOffset(), (plat::Size{0.625, 0.375}));
  EXPECT_EQ(line.shadowBlurRadius(), 0.125);
  EXPECT_TRUE(line.symmetry());
  EXPECT_EQ(shapes[1].shapeToolID(), 1);
  EXPECT_EQ(shapes[1].point1(), (plat::Point{0.875, 0.75}));
  EXPECT_EQ(shapes[2].shapeToolID(), 10);
  EXPECT_EQ(shapes[2].vectorID(), 3) << "the figure of the tool ID";
  EXPECT_TRUE(shapes[2].fill());
}

TEST(ShapeDataTest, MissingArchiveKeysTakeTheValuesOfANewShape) {
  const auto shapes = shapesOf(KPLayerItemsArchive::unarchivedShapeList(fixture("shape-sparse.archive")));
  ASSERT_EQ(shapes.size(), 1u);
  KPShapeData expected;
  expected.setShapeToolID(1);
  expected.setPoint1({0.25, 0.5});
  expected.setPoint2({0.75, 0.5});
  expected.setStrokeColor({0, 0, 1, 1});
  expectSameStoredFields(shapes[0], expected);
  // The helper has already compared these two with a new shape. The plain numbers hold even if the
  // defaults themselves were changed to 0.
  EXPECT_EQ(shapes[0].originalZoom(), 1) << "not 0";
  EXPECT_EQ(shapes[0].scale(), 1) << "not 0: the arrow is drawn";
}

TEST(ShapeDataTest, ADamagedArchivedShapeIsDroppedAloneAndItsNeighboursRead) {
  const auto shapes = shapesOf(KPLayerItemsArchive::unarchivedShapeList(fixture("shape-damaged.archive")));
  // shapesOf records a failure for any entry that fromData refuses, so the damaged shapes must
  // already be gone from the list that unarchivedShapeList returns.
  ASSERT_EQ(shapes.size(), 1u) << "a string, an infinite and an out-of-range number each drop their shape";
  EXPECT_EQ(shapes[0].shapeToolID(), 0);
  EXPECT_EQ(shapes[0].scale(), 1.5);
  // Bytes that are no archive give no list at all, which a caller can tell apart from an empty
  // one.
  EXPECT_FALSE(KPLayerItemsArchive::unarchivedShapeList(std::vector<uint8_t>{'j', 'u', 'n', 'k'}));
}

TEST(ShapeDataTest, ThisBuildsOlderListsOfPlainDictionariesStillRead) {
  const Value item = styledShape().getData();
  // archivedDataWithRootValue keeps the entries as plain dictionaries, so this covers the second
  // kind of list that unarchivedShapeList has to accept.
  const auto older = plat::KeyedArchiver::archivedDataWithRootValue(
      Value::array({item, Value::dictionary({{"scale", "big"}})}));
  ASSERT_TRUE(older);
  EXPECT_EQ(KPLayerItemsArchive::unarchivedShapeList(*older),
            Value::array({KPShapeData::fromData(item)->getData()}))
      << "the damaged entry alone is dropped";
}

// The style goes out of one shape into the store and from there into a new shape, whose defaults
// differ, so a field that either direction forgot would show. Position, size, angle and zoom are
// not examined here.
TEST(ShapeDataTest, TheParameterStoreTakesAndGivesTheStyle) {
  oZFeatureSettingsStore store;
  KPShapeData shape = styledShape();
  shape.syncAppData(store);
  EXPECT_EQ(store.shapeToolIndex(), 1);
  EXPECT_EQ(store.shapeStrokeWidth(), 6.0f);
  EXPECT_EQ(store.shapeShadowOffsetX(), 0.625);
  KPShapeData back;
  back.syncFromAppData(store);
  EXPECT_EQ(back.shapeToolID(), 1);
  EXPECT_EQ(back.strokeColor(), shape.strokeColor());
  EXPECT_EQ(back.opacity(), 0.875);
  EXPECT_TRUE(back.fill());
  EXPECT_TRUE(back.symmetry());
  EXPECT_EQ(back.shadowOpacity(), 0.75);
  EXPECT_EQ(back.shadowOffset(), (plat::Size{0.625, 0.375}));
  EXPECT_EQ(back.shadowBlurRadius(), 0.25);
  EXPECT_EQ(back.shadowColor(), shape.shadowColor());

  KPShapeData styleOnly;
  // Takes the style without the tool: the store holds tool 1, yet the shape keeps its default 7
  // while its stroke width goes from 2 to 6.
  styleOnly.syncAttributesFromAppData(store);
  EXPECT_EQ(styleOnly.shapeToolID(), 7) << "the tool stays";
  EXPECT_EQ(styleOnly.strokeWidth(), 6);
}
