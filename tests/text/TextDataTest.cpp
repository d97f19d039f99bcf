/*
 * Checks that a KPTextData survives each form it is kept in: JSON values, the keyed archive of a
 * layer's texts, the layer stack file and the feature settings store. Most tests start from
 * styledText(), send it through getData() and one of those forms, rebuild it with fromData() or
 * readArchive(), and compare with isEqual(). Colours lose precision on the way through JSON, so
 * the expected texts are often rounded first. The other half feeds in damaged input and expects a
 * refusal that leaves the target object, or the other layers, as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/KPLayer.h"
#include "document/KPLayerItemsArchive.h"
#include "document/KPLayerStack.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "text/KPTextData.h"

using plat::Value;
using plat::graphics::Color;

namespace {

// A parse failure is recorded and an empty Value returned, so the calling test carries on without
// dereferencing an empty optional.
Value parsed(const std::string& text) {
  auto value = plat::Json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

// A text whose every field differs from the defaults, in values a float
// holds exactly.
KPTextData styledText() {
  KPTextData text;
  text.setScale(0.75);
  text.setCenter({0.25, 0.625});
  text.setAngle(-0.5);
  text.setAlpha(0.875);
  text.setText("Caf\u00e9 cr\u00e8me \U0001F600\nsecond line");
  text.setFontName("OpenSans-Bold");
  // 0.5 lies between two byte values (0.5 * 255 = 127.5), so the JSON form cannot hold this colour
  // exactly. Tests that pass through JSON compare with the rounded colour instead.
  text.setTextColor({1, 0.5, 0.25, 1});
  text.setTextTextureIndex(4);
  text.setShadowColor({0, 0, 0.5, 0.5});
  text.setShadowOpacity(0.75);
  text.setShadowOffset({0.625, 0.375});
  text.setShadowBlurRadius(0.25);
  text.setAlignment(2);
  text.setSpaceX(0.625);
  text.setSpaceY(0.125);
  text.setCurvature(-0.5);
  text.setOutlineWidth(-3);
  text.setOutlineColor({0.125, 0.25, 0.375, 1});
  return text;
}

// An unreadable fixture fails the test with its name, and the empty vector returned lets the
// remaining checks run.
std::vector<uint8_t> fixture(const std::string& name) {
  const auto bytes = plat::FileUtils::readFile(testsupport::sourcePath("tests/text/fixtures/" + name));
  EXPECT_TRUE(bytes) << name;
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// The texts of an archive as the layer's attributes file reads them.
std::optional<Value> readArchive(std::span<const uint8_t> bytes) {
  return KPLayerItemsArchive::unarchivedTextList(bytes);
}

// EXPECT does not stop the function, so the size test is repeated before the list is indexed. On
// failure a default text is returned; its fields then fail the caller's comparisons too.
KPTextData onlyText(const std::optional<Value>& list) {
  EXPECT_TRUE(list && list->size() == 1);
  auto text = list && list->size() == 1 ? KPTextData::fromData((*list)[0]) : nullptr;
  EXPECT_TRUE(text);
  return text ? *text : KPTextData();
}

// A text as a damaged writer stores it: its scale is a string.
class DamagedText : public plat::Archivable {
 public:
  // Stored under the real text's class name, so the archive looks like one of a KPTextData until
  // its scale is read.
  std::string className() const override { return KPTextData::kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override {
    coder.encodeString("scale", "big");
    coder.encodeString("text", "Hi");
  }
};

// A layer of the layer-stack archive with these attributes.
class ArchivedLayer : public plat::Archivable {
 public:
  // Takes an archive item and not a plain value, so that a layer's attributes can contain archived
  // objects such as a DamagedText.
  explicit ArchivedLayer(plat::ArchiveItem attributes) : attributes_(std::move(attributes)) {}
  std::string className() const override { return KPLayer::kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override {
    // Two layers built from this class carry the same id 7; the layer stack test still expects
    // both of them back.
    coder.encodeInt("layerID", 7);
    coder.encodeItem("attributes", attributes_);
  }

 private:
  plat::ArchiveItem attributes_;
};

}  // namespace

TEST(TextDataTest, ANewTextHasTheDefaults) {
  const KPTextData text;
  EXPECT_EQ(text.scale(), 0.5);
  EXPECT_EQ(text.center().x, 0.5);
  EXPECT_EQ(text.center().y, 0.5);
  EXPECT_EQ(text.angle(), 0);
  EXPECT_EQ(text.alpha(), 1.0);
  EXPECT_EQ(text.text(), "Double tap to edit");
  EXPECT_EQ(text.fontName(), "Arial-BoldMT");
  EXPECT_EQ(text.textColor(), Color::white());
  EXPECT_EQ(text.textTextureIndex(), -1);
  EXPECT_EQ(text.shadowColor(), Color::black());
  EXPECT_EQ(text.shadowOpacity(), 0);
  // The default is 0.57 rounded to a float. Widened to double it is not the number 0.57, and
  // EXPECT_EQ compares exactly, so the expected value has to be rounded the same way.
  EXPECT_EQ(text.shadowOffset().width, double(0.57f));
  EXPECT_EQ(text.shadowOffset().height, double(0.57f));
  EXPECT_EQ(text.shadowBlurRadius(), 0.5);
  EXPECT_EQ(text.alignment(), 1);
  EXPECT_EQ(text.spaceX(), 0.5);
  EXPECT_EQ(text.spaceY(), 0.3);
  EXPECT_EQ(text.curvature(), 0);
  EXPECT_EQ(text.outlineWidth(), 0);
  EXPECT_EQ(text.outlineColor(), Color::black());
}

TEST(TextDataTest, CurvedOnlyBeyondOneHundredth) {
  // The limit itself still counts as straight: 0.01 and -0.01 are not curved, 0.0101 and -0.02
  // are. The sign makes no difference.
  const std::pair<double, bool> cases[] = {{0, false},     {0.01, false}, {-0.01, false},
                                           {0.0101, true}, {-0.02, true}, {1, true}};
  for (const auto& [curvature, curved] : cases) {
    KPTextData text;
    text.setCurvature(curvature);
    EXPECT_EQ(text.isCurvedText(), curved) << curvature;
  }
}

TEST(TextDataTest, ADuplicateIsEqualAndEveryFieldTakesPartInEquality) {
  const KPTextData source = styledText();
  const auto copy = source.duplicate();
  EXPECT_TRUE(copy->isEqual(source));
  EXPECT_NE(copy.get(), &source);
  // Each entry moves one field away from its value in styledText(). If isEqual() skipped that
  // field, the changed text would still compare equal and the loop would fail. A new field needs a
  // setter in styledText() and an entry here, or its absence from isEqual() goes unnoticed.
  const std::vector<std::function<void(KPTextData&)>> changes = {
      [](auto& t) { t.setScale(0.5); },       [](auto& t) { t.setCenter({0.25, 0.5}); },
      [](auto& t) { t.setAngle(0); },         [](auto& t) { t.setAlpha(1); },
      [](auto& t) { t.setText("x"); },        [](auto& t) { t.setFontName("x"); },
      [](auto& t) { t.setTextColor({}); },    [](auto& t) { t.setTextTextureIndex(-1); },
      [](auto& t) { t.setShadowColor({}); },  [](auto& t) { t.setShadowOpacity(0); },
      [](auto& t) { t.setShadowOffset({}); }, [](auto& t) { t.setShadowBlurRadius(0); },
      [](auto& t) { t.setAlignment(0); },     [](auto& t) { t.setSpaceX(0); },
      [](auto& t) { t.setSpaceY(0); },        [](auto& t) { t.setCurvature(0); },
      [](auto& t) { t.setOutlineWidth(0); },  [](auto& t) { t.setOutlineColor({}); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // A new copy for each change keeps the differences from adding up; otherwise the first one
    // would hide a field that isEqual() ignores.
    KPTextData changed = source;
    changes[i](changed);
    EXPECT_FALSE(changed.isEqual(source)) << "change " << i;
  }
}

TEST(TextDataTest, TheJsonFormIsTheGoldenAndReadsBackWholeIncludingItsOpacity) {
  const KPTextData text = styledText();
  const Value data = text.getData();
  // Letters up to U+00FF become a backslash and three octal digits: U+00E9 is 233, which is 351 in
  // octal. The emoji U+1F600 becomes its UTF-16 surrogate pair d83d de00. The line break stays as
  // it is.
  EXPECT_EQ(data["text"], Value("Caf\\351 cr\\350me \\ud83d\\ude00\nsecond line"));
  // Channels are scaled to bytes and rounded to the nearest: 0.5 gives 127.5 and so 128, 0.25
  // gives 63.75 and so 64.
  EXPECT_EQ(data["textColor"], Value::array({255, 128, 64, 255}));
  EXPECT_EQ(data["alignment"], Value("right"));
  EXPECT_EQ(data["textureIndex"], Value(4));
  EXPECT_EQ(data["shadowBlur"], Value(0.25));
  EXPECT_EQ(data["alpha"], Value(0.875));

  // Through JSON text and back: the colours come back in steps of 1/255.
  const auto written = plat::Json::serialize(data, false);
  ASSERT_TRUE(written);
  const auto read = KPTextData::fromData(parsed(*written));
  ASSERT_TRUE(read);
  // Just the three colours are adjusted, so the other fields must come back unchanged. The
  // outline's 0.125, 0.25 and 0.375 are 31.875, 63.75 and 95.625 in bytes, hence 32, 64 and 96.
  KPTextData expected = text;
  expected.setTextColor({1, 128 / 255.0, 64 / 255.0, 1});
  expected.setShadowColor({0, 0, 128 / 255.0, 128 / 255.0});
  expected.setOutlineColor({32 / 255.0, 64 / 255.0, 96 / 255.0, 1});
  EXPECT_TRUE(read->isEqual(expected));
  EXPECT_EQ(read->text(), text.text());
}

TEST(TextDataTest, JsonReadingsOfAlignmentsColoursPointsAndMissingKeys) {
  // An unknown name such as "justified" falls back to 1, the centre, and does not fail the
  // reading. A value that is not a string is refused, as the next test shows with the number 1.
  const std::pair<const char*, int64_t> alignments[] = {{R"({"alignment": "left"})", 0},
                                                        {R"({"alignment": "right"})", 2},
                                                        {R"({"alignment": "center"})", 1},
                                                        {R"({"alignment": "justified"})", 1}};
  for (const auto& [json, alignment] : alignments) {
    const auto text = KPTextData::fromData(parsed(json));
    ASSERT_TRUE(text) << json;
    EXPECT_EQ(text->alignment(), alignment) << json;
  }
  // A colour of three numbers is taken as opaque: the missing fourth byte reads as 255.
  const auto opaque = KPTextData::fromData(parsed(R"({"textColor": [255, 0, 51]})"));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->textColor(), Color::fromBytes(255, 0, 51, 255));

  // Missing keys keep the fresh object's defaults: no tile, scale 0.5.
  const auto sparse = KPTextData::fromData(parsed(R"({"text": "Hi"})"));
  ASSERT_TRUE(sparse);
  KPTextData expected;
  expected.setText("Hi");
  EXPECT_TRUE(sparse->isEqual(expected));
}

TEST(TextDataTest, DamagedJsonIsRefusedAndLeavesTheObjectAlone) {
  const char* damaged[] = {
      R"("just a string")",
      R"({"text": 5})",
      R"({"text": "bad \\ud83d escape"})",
      R"({"font": ["Sans"]})",
      R"({"scale": -1})",
      R"({"scale": "big"})",
      R"({"center": [1, 2, 3]})",
      R"({"center": [0.5]})",
      R"({"center": [1e300, 0]})",
      R"({"angle": true})",
      R"({"alpha": 2})",
      R"({"textColor": [300, 0, 0]})",
      R"({"textColor": [1, 2]})",
      R"({"textColor": [0.5, 0, 0]})",
      R"({"textureIndex": 1.5})",
      R"({"shadowOpacity": 2})",
      R"({"shadowBlur": -3})",
      R"({"alignment": 1})",
  };
  for (const char* json : damaged) {
    SCOPED_TRACE(json);
    // Starting from a text without default values makes both a half-finished update and a reset to
    // the defaults visible in the isEqual() check below.
    KPTextData text = styledText();
    EXPECT_FALSE(text.updateWithJSONData(parsed(json)));
    EXPECT_TRUE(text.isEqual(styledText()));
    EXPECT_FALSE(KPTextData::fromData(parsed(json)));
  }
  KPTextData text;
  // JSON text has no notation for NaN or infinity, so these two values are built directly.
  EXPECT_FALSE(text.updateWithJSONData(Value::dictionary({{"angle", std::nan("")}})));
  EXPECT_FALSE(text.updateWithJSONData(Value::dictionary({{"scale", INFINITY}})));
  // Negative numbers are not refused in general: the outline width may be below zero and the tile
  // index may be -1, while a negative scale or shadow blur is refused above.
  EXPECT_TRUE(text.updateWithJSONData(parsed(R"({"outlineWidth": -3, "textureIndex": -1})")));
  EXPECT_EQ(text.outlineWidth(), -3) << "a negative outline fills and strokes";
}

TEST(TextDataTest, TheKeyedArchiveRoundTripsAtFloatPrecision) {
  KPTextData text = styledText();
  text.setScale(0.1);  // no float holds 0.1
  text.setShadowColor({0, 0, 0.5, 0.5});
  text.setOutlineColor({0.125, 0.25, 0.375, 1});
  const auto archive = KPLayerItemsArchive::archivedTextList(Value::array({text.getData()}));
  ASSERT_TRUE(archive);
  const KPTextData read = onlyText(readArchive(*archive));
  // The archive stores a float, so the 0.1 comes back as the float nearest to it, about
  // 0.1000000015, widened to double.
  EXPECT_EQ(read.scale(), double(0.1f));
  // The archive was built from getData(), whose colours are already rounded to bytes. The expected
  // text therefore takes the same way through JSON before it is compared.
  KPTextData expected = *KPTextData::fromData(text.getData());
  EXPECT_TRUE(read.isEqual(expected)) << "the outline keeps its own alpha";
  // The shadow's alpha is 0.5 here, so an outline that borrowed it would not read 1. The next test
  // covers an archive in which the outline does take the shadow's alpha.
  EXPECT_EQ(read.outlineColor().alpha, 1);

  // The archive holds text objects with the stored keys.
  plat::KeyedUnarchiver::Options options;
  // readArchive() returns plain values and cannot show what was stored. Reading the archive
  // directly, with the options prepared for text items first, shows that the entry is a KPTextData
  // object and not a dictionary.
  KPLayerItemsArchive::admitTextItems(options);
  const auto item = plat::KeyedUnarchiver::unarchiveItem(*archive, options);
  ASSERT_TRUE(item && item->array() && item->array()->size() == 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<KPTextData>((*item->array())[0].object()));
}

TEST(TextDataTest, AnotherInstallationsArchiveReadsWithTheOutlineAlphaOfTheShadow) {
  const KPTextData read = onlyText(readArchive(fixture("text-foreign.archive")));
  EXPECT_EQ(read.scale(), 0.75);
  EXPECT_EQ(read.center().x, 0.25);
  EXPECT_EQ(read.center().y, 0.625);
  EXPECT_EQ(read.angle(), 0.5);
  EXPECT_EQ(read.alpha(), 0.875);
  EXPECT_EQ(read.text(), "Caf\u00e9 \U0001F600\nline two");
  EXPECT_EQ(read.fontName(), "Arial-BoldMT");
  // A layer keeps its texts in their JSON form: colours in steps of 1/255.
  EXPECT_EQ(read.textColor(), Color::fromBytes(255, 128, 64, 255));
  EXPECT_EQ(read.textTextureIndex(), 3);
  EXPECT_EQ(read.shadowColor(), Color::fromBytes(0, 0, 128, 128));
  EXPECT_EQ(read.shadowOpacity(), 0.75);
  EXPECT_EQ(read.shadowOffset().width, 0.625);
  EXPECT_EQ(read.shadowOffset().height, 0.375);
  EXPECT_EQ(read.shadowBlurRadius(), 0.25);
  EXPECT_EQ(read.alignment(), 2);
  EXPECT_EQ(read.spaceX(), 0.625);
  EXPECT_EQ(read.spaceY(), 0.125);
  EXPECT_EQ(read.curvature(), -0.5);
  EXPECT_EQ(read.outlineWidth(), -3);
  EXPECT_EQ(read.outlineColor(), Color::fromBytes(32, 64, 96, 128)) << "the shadow's alpha";

  // Both alphas come out as 0: the outline follows the shadow here as well, and neither is filled
  // in as opaque.
  const KPTextData bare = onlyText(readArchive(fixture("text-no-shadow-alpha.archive")));
  EXPECT_EQ(bare.shadowColor().alpha, 0);
  EXPECT_EQ(bare.outlineColor().alpha, 0);
}

TEST(TextDataTest, DamagedArchivesAreRefusedWhole) {
  for (const char* name :
       {"text-unknown-class.archive", "text-wrong-type.archive", "text-infinite.archive"}) {
    // The test is for no list at all. A damaged archive must not pass for an empty list, which
    // would be a valid value.
    EXPECT_FALSE(readArchive(fixture(name))) << name;
  }
  EXPECT_FALSE(readArchive(std::vector<uint8_t>{'j', 'u', 'n', 'k'}));
}

TEST(TextDataTest, ThisBuildsOlderArchivesOfPlainDictionariesStillRead) {
  const Value item = styledText().getData();
  // The older form has the JSON dictionaries themselves as its root array, where the current one
  // has text objects.
  const auto older = plat::KeyedArchiver::archivedDataWithRootValue(Value::array({item}));
  ASSERT_TRUE(older);
  const auto read = readArchive(*older);
  ASSERT_TRUE(read);
  // The list that was read equals the item after one more pass through fromData() and getData(),
  // the same normal form that a text gets on the way in.
  EXPECT_EQ(*read, Value::array({KPTextData::fromData(item)->getData()}));

  // An older list with a damaged entry drops the list.
  const auto damaged = plat::KeyedArchiver::archivedDataWithRootValue(
      Value::array({item, Value::dictionary({{"scale", "big"}})}));
  ASSERT_TRUE(damaged);
  EXPECT_FALSE(readArchive(*damaged));
}

TEST(TextDataTest, TheParameterStoreTakesAndGivesEveryField) {
  oZFeatureSettingsStore store;
  const KPTextData text = styledText();
  text.syncAppData(store);
  EXPECT_EQ(store.textToolText(), text.text());
  EXPECT_EQ(store.textTileTextureIndex(), 4);
  // This text starts with the defaults and styledText() differs from them in every field, so
  // equality holds only if each field went into the store and came out again.
  KPTextData back;
  back.syncFromAppData(store);
  EXPECT_TRUE(back.isEqual(text));

  // The style alone leaves the text, its size, place and turn.
  KPTextData styled;
  // The store still holds the styled text with its scale of 0.75, so the default 0.5 below shows
  // that the scale was left out on purpose and was not merely equal.
  styled.syncAttributesFromAppData(store);
  EXPECT_EQ(styled.text(), KPTextData().text());
  EXPECT_EQ(styled.scale(), 0.5);
  EXPECT_EQ(styled.center().x, 0.5);
  EXPECT_EQ(styled.angle(), 0);
  EXPECT_EQ(styled.fontName(), "OpenSans-Bold");
  EXPECT_EQ(styled.outlineWidth(), -3);
}

TEST(TextDataTest, ADamagedTextInTheLayerStackDropsThatLayersTextsAlone) {
  plat::ArchiveItem::Dictionary attributes;
  // Keys and items are parallel lists: the key at one position belongs to the item at the same
  // position, so their order and length must match.
  attributes.keys = {"brightness", "textData"};
  attributes.items = {plat::ArchiveItem(Value(0.25)),
                      plat::ArchiveItem(plat::ArchiveItem::Array{plat::ArchiveItem(
                          std::shared_ptr<plat::Archivable>(std::make_shared<DamagedText>()))})};
  plat::ArchiveItem::Dictionary sound;
  sound.keys = {"textData"};
  sound.items = {*KPLayerItemsArchive::archiveTextList(Value::array({styledText().getData()}))};
  // The damaged layer comes first, so the reader has to carry on past it to reach the sound one.
  const std::vector<std::shared_ptr<ArchivedLayer>> layers = {
      std::make_shared<ArchivedLayer>(plat::ArchiveItem(std::move(attributes))),
      std::make_shared<ArchivedLayer>(plat::ArchiveItem(std::move(sound)))};
  const auto archive = plat::KeyedArchiver::archivedDataWithRootObjectArray(layers);
  ASSERT_TRUE(archive);
  const testsupport::TempDir folder;
  // The file must bear the stack's own name, since the reader is given just the folder.
  ASSERT_TRUE(plat::AtomicFile::write(folder.path() / KPLayerStack::kStackFileName,
                                      std::span<const uint8_t>(*archive)));
  const auto read = KPLayerStack::readLayersInFolder(folder.path());
  ASSERT_TRUE(read && read->size() == 2) << "the stack still opens";
  // The comparison is with the whole dictionary: the textData key must be gone, not left empty,
  // and brightness must have survived beside it.
  EXPECT_EQ((*read)[0]->attributes(), Value::dictionary({{"brightness", 0.25}}));
  EXPECT_TRUE((*read)[1]->hasText());
}
