// The saved colour filter record: its groups and the project object they
// write, missing and damaged entries, comparisons, resets, writes into a
// layer's attributes, the two stored forms against their goldens, and the
// bake.

#include "effects/stylise/KPActiveFilterRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "FilterReference.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "support/EditorStateTest.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {

using Record = KPActiveFilterRecord;

// Runs its tests with a session folder named and the library folder present on disk, so a test can
// write a layer's attributes file without preparing anything itself. TearDown clears the folder
// name before the base class tears down, the reverse of SetUp's order, so the name does not reach
// the next test.
class KPActiveFilterRecordTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    oZAppData::getAppData();
    oZCommon::setSessionFolder("SESSION-F");
    fs::create_directories(oZCommon::getLibraryFolder(true));
  }
  void TearDown() override {
    oZCommon::setSessionFolder("");
    EditorStateTest::TearDown();
  }

  // The caller holds the sole reference. A record made over the layer does not keep it alive, so
  // the shared pointer has to outlive whatever is checked through the record. The ID decides the
  // attributes file's name, so two layers with the same ID read and write one file.
  static std::shared_ptr<KPLayer> bareLayer(int32_t id = 7) {
    auto layer = std::make_shared<KPLayer>();
    layer->setLayerID(id);
    return layer;
  }

  // The filter of the golden files: every group set, with values a float
  // holds exactly.
  static void setGoldenFilter(Record& record) {
    // Green, the red and blue inversions and the three channel curves are left unset on purpose of
    // coverage: their groups are active through another member, so these entries have to come out
    // at their defaults.
    record.setBrightness(0.25f);
    record.setContrast(-0.5f);
    record.setExposure(1.5f);
    record.setRed(0.5f);
    record.setBlue(1.5f);
    record.setHue(0.5f);
    record.setSaturation(1.25f);
    record.setBlurRadius(12);
    record.setEffectIndex(7);
    record.setEffectStrenght(0.75f);
    record.setInvertGreen(true);
    record.setValueCurve({0, 0, 64, 96, 255, 255});
  }

  // Binary mode keeps the bytes as they are on disk, which the byte comparison with the golden
  // file relies on. A file that cannot be opened gives an empty string, not an error.
  static std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(KPActiveFilterRecordTest, GroupsAndTheProjectObjectFollowTheTable) {
  struct Case {
    const char* name;
    std::function<void(Record&)> set;
    bool active;
    bool gray;
    Value object;  // what getData writes
  };
  // An active group is written whole: exposure 1.02 alone also brings brightness and contrast at
  // 0. Exposure 1.005 is only 0.005 from its neutral 1 and counts as unchanged, while 1.02 is 0.02
  // away and counts. A curve starting at x 10 leaves the filter inactive, since a curve has to
  // start at x 0.
  const Case cases[] = {
      {"fresh", [](Record&) {}, false, false, Value::dictionary()},
      {"exposure 1.005", [](Record& r) { r.setExposure(1.005f); }, false, false, Value::dictionary()},
      {"exposure 1.02", [](Record& r) { r.setExposure(1.02f); }, true, false,
       Value::dictionary(
           {{"brightness", Value(0.0f)}, {"contrast", Value(0.0f)}, {"exposure", Value(1.02f)}})},
      {"effect 5 at strength 0",
       [](Record& r) {
         // The index alone does not make the effect group active. With strength 0 the record is
         // inactive and writes an empty object, although an effect is chosen.
         r.setEffectIndex(5);
         r.setEffectStrenght(0);
       },
       false, false, Value::dictionary()},
      {"effect 51 at strength 0",
       [](Record& r) {
         // Gray is judged apart from activity: index 51 reports gray even at strength 0, where the
         // filter is inactive and nothing is written.
         r.setEffectIndex(51);
         r.setEffectStrenght(0);
       },
       false, true, Value::dictionary()},
      {"three diagonal points",
       [](Record& r) {
         // The middle point lies on the diagonal, so the curve maps values just as the default
         // does, yet it counts as active: curves are compared by their points and not by their
         // shape. Setting one curve writes the other three with their two default points.
         r.setRedCurve({0, 0, 128, 128, 255, 255});
       },
       true, false,
       Value::dictionary({{"valueCurve", Value::array({0, 0, 255, 255})},
                          {"redCurve", Value::array({0, 0, 128, 128, 255, 255})},
                          {"greenCurve", Value::array({0, 0, 255, 255})},
                          {"blueCurve", Value::array({0, 0, 255, 255})}})},
      {"curve from x 10", [](Record& r) { r.setValueCurve({10, 0, 255, 255}); }, false, false,
       Value::dictionary()},
      {"saturation 0.5", [](Record& r) { r.setSaturation(0.5f); }, true, false,
       Value::dictionary({{"hue", Value(0.0f)}, {"saturation", Value(0.5f)}})},
      {"blur 12", [](Record& r) { r.setBlurRadius(12); }, true, false,
       Value::dictionary({{"blur", Value(12.0f)}})},
      {"green inverted", [](Record& r) { r.setInvertGreen(true); }, true, false,
       Value::dictionary({{"invertRed", false}, {"invertGreen", true}, {"invertBlue", false}})},
  };
  for (const Case& c : cases) {
    // A new record for each row, so that no setting carries over from the row before.
    auto record = Record::init();
    c.set(*record);
    EXPECT_EQ(record->isFilterActive(), c.active) << c.name;
    EXPECT_EQ(record->isGrayFilterActive(), c.gray) << c.name;
    EXPECT_EQ(record->getData(), c.object) << c.name;
  }
}

TEST_F(KPActiveFilterRecordTest, MissingEntriesReadAsTheirDefaultsAndARecordWithoutDictionaryIgnoresWrites) {
  auto fresh = Record::init();
  EXPECT_EQ(fresh->exposure(), 1);
  EXPECT_EQ(fresh->saturation(), 1);
  EXPECT_EQ(fresh->effectStrenght(), 1);
  EXPECT_EQ(fresh->valueCurve(), (std::vector<int>{0, 0, 255, 255}));
  // The getters above return defaults without storing them. Had one of them filled in its entry,
  // the dictionary would no longer be empty.
  EXPECT_EQ(fresh->duplicateParams(), Value::dictionary()) << "reading changes nothing";

  // Unlike init(), which starts with an empty dictionary of its own, a record over a null layer
  // has no dictionary at all. duplicateParams then gives nothing, which is distinct from giving an
  // empty dictionary.
  auto none = Record::initWithLayer(nullptr);
  none->setExposure(1.5f);
  // The points are in range and in order, so it is the absent dictionary that stops this write and
  // not the check of the curve.
  none->setRedCurve({0, 9, 255, 255});
  EXPECT_EQ(none->exposure(), 1);
  EXPECT_EQ(none->redCurve(), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_FALSE(none->duplicateParams());

  // A layer that went reads as no dictionary.
  auto layer = bareLayer();
  auto record = Record::initWithLayer(layer);
  record->setHue(0.5f);
  // This drops the last reference, so the record is left with a layer that is gone. The hue of 0.5
  // went with the layer's attributes, and reading it now falls back to 0.
  layer.reset();
  EXPECT_EQ(record->hue(), 0);
  EXPECT_FALSE(record->duplicateParams());
}

TEST_F(KPActiveFilterRecordTest, WritesLandInTheLayersAttributesBesideTheirOtherEntries) {
  auto layer = bareLayer();
  layer->setAttributes(Value::dictionary({{"note", "kept"}}));
  auto record = Record::initWithLayer(layer);
  record->setBrightness(0.5f);
  record->setEffectIndex(3);
  record->setInvertBlue(true);
  record->setBlurRadius(std::numeric_limits<float>::quiet_NaN());  // refused
  // A refused write keeps the value already there: the index stays 3 and is neither clamped to the
  // range nor put back to 0.
  record->setEffectIndex(64);                                      // refused
  record->setGreenCurve({0, 0, 200, 100, 100, 255});               // x falls: refused
  // The whole dictionary is compared, so a refused blur or curve that still left its key behind
  // would fail here, as would a lost note.
  EXPECT_EQ(layer->copyAttributes(),
            Value::dictionary(
                {{"note", "kept"}, {"brightness", Value(0.5f)}, {"effectIndex", 3}, {"invertBlue", true}}));
  EXPECT_TRUE(layer->hasActiveFilter());
}

TEST_F(KPActiveFilterRecordTest, AnObjectWithOnlyBlurReadsBackWithEveryOtherEntryMissing) {
  auto record = Record::init();
  // The project object calls the entry "blur", the dictionary in memory "blurRadius". The integer
  // 12 is accepted and stored as the float 12.
  ASSERT_TRUE(record->updateWithJSONData(Value::dictionary({{"blur", 12}})));
  EXPECT_EQ(record->blurRadius(), 12);
  EXPECT_EQ(record->exposure(), 1);
  EXPECT_EQ(record->brightness(), 0);
  EXPECT_EQ(record->red(), 1);
  EXPECT_EQ(record->green(), 1);
  EXPECT_EQ(record->blue(), 1);
  EXPECT_EQ(record->saturation(), 1);
  EXPECT_EQ(record->effectStrenght(), 1);
  EXPECT_EQ(record->effectIndex(), 0);
  for (const auto& curve :
       {record->valueCurve(), record->redCurve(), record->greenCurve(), record->blueCurve()})
    EXPECT_EQ(curve, (std::vector<int>{0, 0, 255, 255}));
  // Every entry is written under its key in memory.
  const auto params = record->duplicateParams();
  ASSERT_TRUE(params);
  // The groups add up to 18 entries: 3 for brightness, contrast and exposure, 3 for the colours, 2
  // for hue and saturation, 1 for the blur, 3 inversions, 2 for the effect and 4 curves.
  EXPECT_EQ(params->size(), 18u);
  EXPECT_EQ((*params)["blurRadius"], Value(12.0f));
  EXPECT_EQ((*params)["effectStrength"], Value(1.0f));
  // The key in memory is "valuedCurve", while the project object uses "valueCurve". The two
  // spellings are part of the stored forms, so changing either one breaks reading what was saved
  // under it.
  EXPECT_EQ((*params)["valuedCurve"], Value::array({0, 0, 255, 255}));
  // The dictionary now holds 18 entries, but only the blur group differs from neutral, so only
  // that one is written out.
  EXPECT_EQ(record->getData(), Value::dictionary({{"blur", Value(12.0f)}}));

  for (const Value& notAnObject : {Value(), Value(3), Value::array({1})})
    EXPECT_FALSE(Record::init()->updateWithJSONData(notAnObject)) << notAnObject;
}

TEST_F(KPActiveFilterRecordTest, DamagedEntriesReadAsMissingWhileTheRestLoads) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* memoryKey;
    const char* jsonKey;
    Value damaged;
  };
  // Some rows sit at the edge of a rule: 1e300 is finite as a double but too large for a float, 64
  // and -1 lie just outside the index range of 0 to 63, {0, 0, 255} has an x without its y, and
  // 300 is above the limit of 255.
  const Case cases[] = {
      {"brightness", "brightness", Value("0.5")},
      {"contrast", "contrast", Value(nan)},
      {"exposure", "exposure", Value(inf)},
      {"red", "red", Value(1e300)},
      {"saturation", "saturation", Value::array({1})},
      {"invertRed", "invertRed", Value("yes")},
      {"effectIndex", "effectIndex", Value(64)},
      {"effectIndex", "effectIndex", Value(-1)},
      {"effectIndex", "effectIndex", Value(2.5)},
      {"valuedCurve", "valueCurve", Value::array({0, 0, 255})},
      {"redCurve", "redCurve", Value::array({0, 0, 300, 255})},
      {"greenCurve", "greenCurve", Value::array({0, 0, 200, 100, 100, 255})},
      {"blueCurve", "blueCurve", Value::array({0, 0, "x", 255})},
      {"blueCurve", "blueCurve", Value(5)},
  };
  for (const Case& c : cases) {
    // A project's object: the damaged entry reads as missing, the blur loads.
    auto fromProject = Record::init();
    ASSERT_TRUE(fromProject->updateWithJSONData(Value::dictionary({{c.jsonKey, c.damaged}, {"blur", 12}})))
        << c.jsonKey;
    // The reference is an object that lacks the damaged entry altogether. Equal dictionaries show
    // that a damaged value is treated exactly like a missing one, defaults included.
    auto clean = Record::init();
    clean->updateWithJSONData(Value::dictionary({{"blur", 12}}));
    EXPECT_EQ(fromProject->duplicateParams(), clean->duplicateParams()) << c.jsonKey << " " << c.damaged;

    // The attributes file: the damaged entry is dropped, the rest stays.
    if (c.damaged.isReal() && !std::isfinite(c.damaged.asDouble())) continue;  // no plist form
    auto layer = bareLayer();
    // The file is written directly because the record's setters would refuse such values, and they
    // would never reach the disk.
    ASSERT_TRUE(plat::PropertyList::write(
        Value::dictionary({{c.memoryKey, c.damaged}, {"blurRadius", 12.0}, {"note", "kept"}}),
        layer->getAttributesPath()))
        << c.memoryKey;
    layer->deserializeAttributes();
    // Here the damaged entry is removed and no default takes its place, unlike the project object,
    // whose loading fills in all 18 entries. The unrelated note has to survive.
    EXPECT_EQ(layer->copyAttributes(), Value::dictionary({{"blurRadius", 12.0}, {"note", "kept"}}))
        << c.memoryKey << " " << c.damaged;
    EXPECT_EQ(Record::initWithLayer(layer)->blurRadius(), 12);
  }
}

TEST_F(KPActiveFilterRecordTest, ComparisonsUseTheToleranceForNumbersAndExactnessElsewhere) {
  auto a = Record::init();
  auto b = Record::init();
  EXPECT_TRUE(a->areParamsEqual(b.get()));
  EXPECT_FALSE(a->areParamsEqual(nullptr));
  EXPECT_FALSE(a->areLookupParamsEqual(nullptr));
  // Both differences, 0.005 and 0.009, are inside the tolerance, although b now has two entries
  // stored that a lacks. The table below uses 0.02 for brightness, which is outside it.
  b->setBrightness(0.005f);
  b->setHue(-0.009f);
  EXPECT_TRUE(a->areParamsEqual(b.get()));
  struct Case {
    const char* name;
    std::function<void(Record&)> set;
    // Whether that comparison still reports the two records as equal after the change.
    bool lookup, saturation, hue, blur;
  };
  // The lookup comparison covers brightness, the effect, the inversions and the curves, while
  // saturation, hue and blur have comparisons of their own. Every row therefore has exactly one
  // false.
  const Case cases[] = {
      {"brightness", [](Record& r) { r.setBrightness(0.02f); }, false, true, true, true},
      {"effect index", [](Record& r) { r.setEffectIndex(1); }, false, true, true, true},
      {"inversion", [](Record& r) { r.setInvertRed(true); }, false, true, true, true},
      {"curve",
       [](Record& r) {
         // One step in one point is enough to differ, since no tolerance applies to curves.
         r.setBlueCurve({0, 1, 255, 255});
       },
       false, true, true, true},
      {"saturation", [](Record& r) { r.setSaturation(1.5f); }, true, false, true, true},
      {"hue", [](Record& r) { r.setHue(0.1f); }, true, true, false, true},
      {"blur", [](Record& r) { r.setBlurRadius(1); }, true, true, true, false},
  };
  for (const Case& c : cases) {
    auto changed = Record::init();
    c.set(*changed);
    EXPECT_EQ(a->areLookupParamsEqual(changed.get()), c.lookup) << c.name;
    EXPECT_EQ(a->areSaturationParamsEqual(changed.get()), c.saturation) << c.name;
    EXPECT_EQ(a->areHueParamsEqual(changed.get()), c.hue) << c.name;
    EXPECT_EQ(a->areBlurParamsEqual(changed.get()), c.blur) << c.name;
    EXPECT_FALSE(a->areParamsEqual(changed.get())) << c.name;
  }
}

TEST_F(KPActiveFilterRecordTest, EachResetWritesItsGroupAndOnlyItsGroup) {
  struct Case {
    const char* name;
    void (Record::*reset)();
    // The group's keys as they are spelled in memory, not in the project object.
    std::vector<const char*> keys;
  };
  const Case cases[] = {
      {"BEC", &Record::resetBECFilter, {"brightness", "contrast", "exposure"}},
      {"RGB", &Record::resetRGBFilter, {"red", "green", "blue"}},
      {"HSI", &Record::resetHSIFilter, {"hue", "saturation"}},
      {"blur", &Record::resetBlurFilter, {"blurRadius"}},
      {"invert", &Record::resetInvertFilter, {"invertRed", "invertGreen", "invertBlue"}},
      {"effect", &Record::resetFxFilter, {"effectIndex", "effectStrength"}},
      {"curve", &Record::resetCurveFilter, {"valuedCurve", "redCurve", "greenCurve", "blueCurve"}},
  };
  for (const Case& c : cases) {
    auto record = Record::init();
    setGoldenFilter(*record);
    const Value before = *record->duplicateParams();
    (record.get()->*c.reset)();
    const Value after = *record->duplicateParams();
    // A fresh record has no entries to compare with, so the neutral values are taken from one
    // whose groups have all been reset and written.
    auto neutralRecord = Record::init();
    neutralRecord->resetAllFilters();
    const Value neutral = *neutralRecord->duplicateParams();
    // Going over the keys after the reset also covers entries the golden filter never set, such as
    // "green" or "invertRed". Keys outside the group must still hold what they held before.
    for (const std::string& key : after.getDictionary()->keys()) {
      const bool inGroup = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
      EXPECT_EQ(after[key], inGroup ? neutral[key] : before[key]) << c.name << " " << key;
    }
    // The loop above visits only keys that are present, so an entry the reset failed to write
    // would pass it unseen.
    for (const char* key : c.keys) EXPECT_TRUE(after.contains(key)) << c.name << " writes " << key;
  }
  auto all = Record::init();
  setGoldenFilter(*all);
  all->resetAllFilters();
  EXPECT_FALSE(all->isFilterActive());
  EXPECT_EQ(all->duplicateParams()->size(), 18u);
}

TEST_F(KPActiveFilterRecordTest, StoredFormsMatchTheirGoldensAndReadBack) {
  auto layer = bareLayer(12);
  // An inactive filter writes neither form.
  Record::initWithLayer(layer)->resetAllFilters();
  // The reset stored neutral entries in the layer, so it is the filter's activity, not the
  // presence of entries, that decides whether "filter" is written.
  EXPECT_FALSE(layer->layerData().contains("filter"));
  // Serializing reports success even though it leaves no file behind; having nothing to write is
  // not a failure.
  ASSERT_TRUE(layer->serializeAttributes());
  EXPECT_FALSE(fs::exists(layer->getAttributesPath()));

  // The record is a temporary, but its writes go to the layer's attributes and stay there after it
  // is gone.
  setGoldenFilter(*Record::initWithLayer(layer));
  const auto goldenObject =
      plat::Json::parse(fileText(testsupport::sourcePath("tests/effects/stylise/golden/filterObject.json")));
  ASSERT_TRUE(goldenObject);
  const Value object = layer->layerData()["filter"];
  // The parsed values are compared, so spacing and key order in the golden JSON do not matter. The
  // property list further down is compared byte for byte.
  EXPECT_EQ(object, *goldenObject) << object;

  ASSERT_TRUE(layer->serializeAttributes());
  const auto goldenFile = testsupport::sourcePath("tests/effects/stylise/golden/layerAttributes.plist");
  EXPECT_EQ(fileText(layer->getAttributesPath()), fileText(goldenFile));
  EXPECT_EQ(layer->getAttributesPath().filename(), "layerAttributes_12");

  // Both forms read back to the same filter.
  auto reread = bareLayer(12);
  // The new layer shares the ID 12 and so finds the file the first one has just written.
  reread->deserializeAttributes();
  EXPECT_EQ(reread->copyAttributes(), layer->copyAttributes());
  auto fromObject = Record::init();
  ASSERT_TRUE(fromObject->updateWithJSONData(object));
  EXPECT_TRUE(fromObject->areParamsEqual(Record::initWithLayer(layer).get()));
}

TEST_F(KPActiveFilterRecordTest, BakingLeavesTheInputAsItWasAndGivesTheTargetItsAlpha) {
  constexpr int kWidth = 24;
  constexpr int kHeight = 16;
  oZImage pixels(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = pixels.getPixelY(x, y);
      p[0] = uint8_t(x * 10);
      p[1] = uint8_t(y * 15);
      p[2] = uint8_t(255 - x * 5);
      // About a third of the pixels, along diagonals, are fully transparent; the others range from
      // 40 to 255. The colour formulas stay within a byte, the largest red being 23 * 10 = 230.
      p[3] = uint8_t((x + y) % 3 == 0 ? 0 : 40 + (x * 7 + y * 11) % 216);
    }
  auto input = KPMetalImage::createWithImage(pixels);
  auto target = KPMetalImage::createWithSize({kWidth, kHeight});
  // The target starts with a colour and an alpha of its own, so an alpha that matches the input
  // afterwards must have been written by the bake.
  target->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0.3f, 0.6f, 0.9f, 0.5f, 15, true);
  const auto before = input->getPixelRepresentation();

  auto record = Record::init();
  // Brightness and the inversion belong to the lookup comparison's group and saturation does not,
  // so the bake has to combine both kinds.
  record->setBrightness(0.1f);
  record->setInvertRed(true);
  record->setSaturation(0.5f);
  // Waiting is needed because the pixels of both images are read back right after this call.
  record->filterImageOnTargetWaitForCompletion(input, target, true);

  const auto after = input->getPixelRepresentation();
  const auto baked = target->getPixelRepresentation();
  const auto table = filterref::lookupTable(*record);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* was = before->getPixelY(x, y);
      const uint8_t* is = after->getPixelY(x, y);
      ASSERT_TRUE(std::equal(was, was + 4, is)) << "input changed at " << x << "," << y;
      const uint8_t* out = baked->getPixelY(x, y);
      EXPECT_EQ(out[3], was[3]) << x << "," << y;
      // The reference is given alpha 255, so the expected colour does not depend on the pixel's
      // alpha. Even fully transparent pixels must come out with their colour filtered.
      const auto expected = filterref::filterPixel(*record, table, {was[0], was[1], was[2], 255});
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out[c], expected[c], 2) << "channel " << c << " at " << x << "," << y;
    }
}

}  // namespace
