/*
 * Exercises keyed archiving from object graph to bytes and back, including what the decoder must
 * refuse. Two small archivable classes are registered by name; the unarchiver looks up a decode
 * function by the class name in the archive and runs it only if the caller's allowed set admits
 * that class. Some tests archive real objects or plain values, while others assemble the archive's
 * property list by hand to reach states the archiver would not write. A shared counter of shadow
 * decodes shows whether a decode function ran, and it must be reset before each measurement.
 */
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace plat {
namespace {

// Incremented by TestShadow::decode. It tells apart one shared shadow from two equal copies, and a
// refusal before decoding from one after it.
std::atomic<int> gShadowDecodes{0};

class TestShadow : public Archivable {
 public:
  std::string className() const override { return "TestShadow"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    // Written through encodeValue, unlike the double below, so that decodeInt is also tested on a
    // number that was stored as a general value.
    coder.encodeValue("red", red);
    coder.encodeDouble("blurRadius", blurRadius);
  }
  static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder) {
    ++gShadowDecodes;
    auto shadow = std::make_shared<TestShadow>();
    shadow->red = coder.decodeInt("red");
    shadow->blurRadius = coder.decodeDouble("blurRadius");
    return shadow;
  }
  int red = 0;
  double blurRadius = 0;
};

// Has one field for each coder call under test. Since link points to the same type, layers can
// form chains, shared references and cycles.
class TestLayer : public Archivable {
 public:
  std::string className() const override { return "TestLayer"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeInt("layerID", layerID);
    coder.encodeDouble("alpha", alpha);
    coder.encodeBool("hidden", hidden);
    coder.encodeString("name", name);
    coder.encodeData("mask", mask);
    coder.encodeObject("shadowParams", shadow);
    coder.encodeValue("attributes", attributes);
    coder.encodeObject("link", link);
  }
  static std::shared_ptr<Archivable> decode(KeyedUnarchiver& coder) {
    auto layer = std::make_shared<TestLayer>();
    // The fallback of -1 differs from the field's own default of 0, so a missing key cannot pass
    // for a stored or untouched zero.
    layer->layerID = coder.decodeInt("layerID", -1);
    layer->alpha = coder.decodeDouble("alpha");
    layer->hidden = coder.decodeBool("hidden");
    layer->name = coder.decodeString("name");
    layer->mask = coder.decodeData("mask").value_or(Value::Data{});
    // Nested objects go back through the unarchiver, which applies the allowed set to them as well
    // and hands out an already decoded object again when two keys refer to it.
    layer->shadow = coder.decodeObjectOfType<TestShadow>("shadowParams");
    layer->attributes = coder.decodeValue("attributes").value_or(Value());
    layer->link = coder.decodeObjectOfType<TestLayer>("link");
    return layer;
  }
  std::int64_t layerID = 0;
  double alpha = 1;
  bool hidden = false;
  std::string name;
  Value::Data mask;
  std::shared_ptr<TestShadow> shadow;
  Value attributes;
  // This is an owning pointer, so a cycle through it keeps the layers alive until someone clears a
  // link.
  std::shared_ptr<TestLayer> link;
};

class KeyedArchiveTest : public ::testing::Test {
 protected:
  // Registration must come before any decoding, because the archive holds only class names. These
  // names must match what className() returns, or the archived objects will not find their
  // decoder.
  static void SetUpTestSuite() {
    ArchiveClassRegistry::registerClass("TestLayer", TestLayer::decode);
    ArchiveClassRegistry::registerClass("TestShadow", TestShadow::decode);
  }
  void SetUp() override { gShadowDecodes = 0; }

  static KeyedUnarchiver::Options allowing(std::initializer_list<std::string_view> names) {
    KeyedUnarchiver::Options options;
    for (auto name : names) options.allowedClasses.emplace(name);
    return options;
  }
  // Holds the two test classes and the immutable plain classes. Tests that need a narrower set
  // erase from this one or build their own with allowing().
  static KeyedUnarchiver::Options everything() {
    return allowing({"TestLayer", "TestShadow", ArchiveClass::kArray, ArchiveClass::kDictionary,
                     ArchiveClass::kString, ArchiveClass::kNumber, ArchiveClass::kData, ArchiveClass::kDate});
  }

  // Alpha, hidden, name and mask differ from the TestLayer defaults, so a field lost on the way
  // shows up in a comparison. Attributes mixes nested, empty and null values. Link stays null for
  // the caller to set.
  static std::shared_ptr<TestLayer> sampleLayer(std::int64_t id, std::shared_ptr<TestShadow> shadow) {
    auto layer = std::make_shared<TestLayer>();
    layer->layerID = id;
    layer->alpha = 0.75;
    layer->hidden = true;
    layer->name = "Layer \xE2\x9C\x93";
    layer->mask = {0, 1, 255};
    layer->shadow = std::move(shadow);
    layer->attributes = Value::dictionary({{"textData", Value::array({"a", 2, 2.5, false})},
                                           {"when", Date{1000.5}},
                                           {"bytes", Value::data("xy", 2)},
                                           {"empty", Value::dictionary()},
                                           {"nothing", Value()}});
    return layer;
  }
};

TEST_F(KeyedArchiveTest, ObjectGraphRoundTripsWithEveryKindOfKeyAndSharedObjectsStayShared) {
  auto shadow = std::make_shared<TestShadow>();
  shadow->red = 200;
  shadow->blurRadius = 3.5;
  // Both layers hold the same shadow, and the second also links to the first, which gives two
  // kinds of shared reference in one archive.
  std::vector<std::shared_ptr<TestLayer>> layers{sampleLayer(1, shadow), sampleLayer(2, shadow)};
  layers[1]->link = layers[0];

  auto data = KeyedArchiver::archivedDataWithRootObjectArray(layers);
  ASSERT_TRUE(data.has_value());
  auto decoded = KeyedUnarchiver::unarchiveObjectArray(*data, everything());
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 2u);
  auto first = std::dynamic_pointer_cast<TestLayer>((*decoded)[0]);
  auto second = std::dynamic_pointer_cast<TestLayer>((*decoded)[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->layerID, 1);
  EXPECT_EQ(first->alpha, 0.75);
  EXPECT_TRUE(first->hidden);
  EXPECT_EQ(first->name, layers[0]->name);
  EXPECT_EQ(first->mask, layers[0]->mask);
  EXPECT_EQ(first->attributes, layers[0]->attributes);
  ASSERT_TRUE(first->shadow);
  EXPECT_EQ(first->shadow->red, 200);
  EXPECT_EQ(first->shadow->blurRadius, 3.5);
  EXPECT_EQ(first->shadow, second->shadow);  // one object, decoded once
  EXPECT_EQ(gShadowDecodes, 1);
  // Compares pointers: the link must lead to the very object that is element 0, not to a copy with
  // the same fields.
  EXPECT_EQ(second->link, first);
  EXPECT_EQ(first->link, nullptr);
}

// Reads the archive as a bare property list, without the unarchiver, so that a mistake made alike
// in writer and reader cannot hide.
TEST_F(KeyedArchiveTest, UsesTheStandardLayout) {
  TestShadow shadow;
  auto data = KeyedArchiver::archivedDataWithRootObject(shadow);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(std::string(data->begin(), data->begin() + 6), "bplist");
  auto plist = PropertyList::readData(*data);
  ASSERT_TRUE(plist.has_value());
  EXPECT_EQ((*plist)["$archiver"].asString(), "NSKeyedArchiver");
  EXPECT_EQ((*plist)["$version"], Value(100000));
  const Value& objects = (*plist)["$objects"];
  // Slot 0 is reserved for the null marker, so a reference to UID 0 means no object.
  EXPECT_EQ(objects[0].asString(), "$null");
  // References are followed by hand: $top gives the root's index, and the root's $class gives the
  // index of its class record. A missing UID reads as -1 and turns into the largest size_t, so it
  // cannot be mistaken for a real slot.
  auto rootUid = static_cast<std::size_t>((*plist)["$top"]["root"]["CF$UID"].asInt(-1));
  const Value& root = objects[rootUid];
  auto classUid = static_cast<std::size_t>(root["$class"]["CF$UID"].asInt(-1));
  EXPECT_EQ(objects[classUid]["$classname"].asString(), "TestShadow");
  // The chain runs from the class itself to its base.
  EXPECT_EQ(objects[classUid]["$classes"], Value::array({"TestShadow", "NSObject"}));
  EXPECT_TRUE(root["blurRadius"].isReal());
}

TEST_F(KeyedArchiveTest, AClassOutsideTheAllowedSetIsRefusedBeforeItsCodeRuns) {
  auto layer = sampleLayer(7, std::make_shared<TestShadow>());
  auto data = KeyedArchiver::archivedDataWithRootObject(*layer);
  ASSERT_TRUE(data.has_value());
  struct Case {
    const char* name;
    KeyedUnarchiver::Options options;
  };
  // Each set leaves out something the layer needs. The third lacks the string, data and date
  // classes, all of which occur in attributes.
  const Case cases[] = {
      {"root class missing",
       allowing({"TestShadow", ArchiveClass::kArray, ArchiveClass::kDictionary, ArchiveClass::kString,
                 ArchiveClass::kNumber, ArchiveClass::kData, ArchiveClass::kDate})},
      {"nested class missing",
       allowing({"TestLayer", ArchiveClass::kArray, ArchiveClass::kDictionary, ArchiveClass::kString,
                 ArchiveClass::kNumber, ArchiveClass::kData, ArchiveClass::kDate})},
      {"plain value class missing", allowing({"TestLayer", "TestShadow", ArchiveClass::kArray,
                                              ArchiveClass::kDictionary, ArchiveClass::kNumber})},
      {"nothing allowed", allowing({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both decodes below add to the counter, and so did the previous case.
    gShadowDecodes = 0;
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject(*data, c.options), nullptr);
    // The static call reports failure only as null. Decoding again through an instance gives
    // access to the error text, which must name the allowed set as the reason and not some other
    // failure.
    KeyedUnarchiver unarchiver(*data, c.options);
    EXPECT_EQ(unarchiver.decodeObject(KeyedUnarchiver::kRootKey), nullptr);
    EXPECT_TRUE(unarchiver.failed());
    EXPECT_NE(unarchiver.error().find("not allowed"), std::string::npos) << unarchiver.error();
    // Here TestShadow is allowed, so a count of zero proves that refusing the root kept its decode
    // function from reaching the shadow. The case with a plain class missing cannot promise this,
    // since TestLayer::decode asks for shadowParams before attributes.
    if (std::string_view(c.name) == "root class missing") {
      EXPECT_EQ(gShadowDecodes, 0);
    }
  }
}

TEST_F(KeyedArchiveTest, ClassNamesAreMappedOnEncodeAndDecode) {
  auto layer = sampleLayer(3, nullptr);
  // The encoding map goes from the class's own name to the archived one; the decoding map below
  // goes the other way.
  auto data = KeyedArchiver::archivedDataWithRootObject(*layer, {{"TestLayer", "oZTestLayer"}});
  ASSERT_TRUE(data.has_value());
  // Without the map the archived name is an unknown class.
  EXPECT_EQ(KeyedUnarchiver::unarchiveObject(*data, everything()), nullptr);
  auto options = everything();
  options.classNameMap["oZTestLayer"] = "TestLayer";
  auto decoded = KeyedUnarchiver::unarchiveObjectOfType<TestLayer>(*data, options);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->layerID, 3);
  // The allowed set names the class it decodes as, not the archived name.
  options.allowedClasses.erase("TestLayer");
  // With the two names swapped in the set, the archived name is allowed but the class it maps to
  // is not, so decoding must fail.
  options.allowedClasses.insert("oZTestLayer");
  EXPECT_EQ(KeyedUnarchiver::unarchiveObject(*data, options), nullptr);
}

TEST_F(KeyedArchiveTest, PlainValueRootsRoundTripAndAreCheckedByClass) {
  Value tree = Value::dictionary({{"list", Value::array({1, -2, 3.5, true, "s", Value::data("d", 1)})},
                                  {"nested", Value::dictionary({{"k", Value::array()}})},
                                  {"when", Date{86400.25}}});
  auto data = KeyedArchiver::archivedDataWithRootValue(tree);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(KeyedUnarchiver::unarchiveValue(*data, everything()), tree);
  // Mutable forms are admitted by their immutable class.
  auto mutableOnly =
      allowing({ArchiveClass::kMutableArray, ArchiveClass::kMutableDictionary, ArchiveClass::kString,
                ArchiveClass::kNumber, ArchiveClass::kData, ArchiveClass::kDate});
  // Admission works in one direction only: naming just the mutable classes does not let in the
  // immutable array and dictionary found in this archive.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(*data, mutableOnly).has_value());

  auto dateArchive = KeyedArchiver::archivedDataWithRootValue(Value(Date{5000.0}));
  ASSERT_TRUE(dateArchive.has_value());
  EXPECT_EQ(KeyedUnarchiver::unarchiveValue(*dateArchive, allowing({ArchiveClass::kDate})),
            Value(Date{5000.0}));
  // The tree contains a date, but its root is a dictionary, so allowing dates alone is not enough.
  EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(*data, allowing({ArchiveClass::kDate})).has_value());
}

TEST_F(KeyedArchiveTest, MixedCollectionsOfObjectsAndValuesRoundTrip) {
  auto shadow = std::make_shared<TestShadow>();
  shadow->red = 9;
  ArchiveItem::Dictionary attributes;
  // Keys and items are parallel lists: textData belongs to the array below and adjustmentParams to
  // the dictionary after it.
  attributes.keys = {"textData", "adjustmentParams"};
  attributes.items = {ArchiveItem(ArchiveItem::Array{ArchiveItem(shadow), ArchiveItem(Value("plain"))}),
                      ArchiveItem(Value::dictionary({{"exposure", 0.5}}))};
  auto data = KeyedArchiver::archivedDataWithRootItem(ArchiveItem(attributes));
  ASSERT_TRUE(data.has_value());

  auto item = KeyedUnarchiver::unarchiveItem(*data, everything());
  ASSERT_TRUE(item.has_value());
  const ArchiveItem* textData = item->find("textData");
  ASSERT_TRUE(textData && textData->array() && textData->array()->size() == 2);
  auto decodedShadow = std::dynamic_pointer_cast<TestShadow>((*textData->array())[0].object());
  ASSERT_TRUE(decodedShadow);
  EXPECT_EQ(decodedShadow->red, 9);
  EXPECT_EQ((*textData->array())[1].toValue(), Value("plain"));
  EXPECT_FALSE(item->toValue().has_value());  // holds an object
  // Conversion to a plain value depends on the subtree. This branch holds no object, so it
  // converts although the whole item does not.
  EXPECT_EQ(item->find("adjustmentParams")->toValue(), Value::dictionary({{"exposure", 0.5}}));

  auto withoutItems = everything();
  // One refused object deep in the tree fails the whole decode; no item with a gap is returned.
  withoutItems.allowedClasses.erase("TestShadow");
  EXPECT_FALSE(KeyedUnarchiver::unarchiveItem(*data, withoutItems).has_value());
  // A plain archive reads as items too.
  auto plain = KeyedArchiver::archivedDataWithRootValue(Value::array({1, "a"}));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(KeyedUnarchiver::unarchiveItem(*plain, everything())->toValue(), Value::array({1, "a"}));
}

TEST_F(KeyedArchiveTest, EncodingAReferenceCycleFails) {
  auto a = std::make_shared<TestLayer>();
  auto b = std::make_shared<TestLayer>();
  a->link = b;
  b->link = a;
  // An object that is still being encoded is met again through a->link->link. Encoding must report
  // failure instead of recursing without end.
  EXPECT_FALSE(KeyedArchiver::archivedDataWithRootObject(*a).has_value());
  b->link = nullptr;  // break the cycle so the objects can be freed
}

// Archives in the XML spelling, UIDs as {"CF$UID": n}, built by hand.
Value uid(std::int64_t n) {
  return Value::dictionary({{"CF$UID", n}});
}
Value classRecord(const char* name) {
  return Value::dictionary({{"$classname", name}, {"$classes", Value::array({name, "NSObject"})}});
}
// The root defaults to UID 1 because slot 0 holds the null marker. Pass another top to point
// elsewhere.
Value archive(Value objects, Value top = Value::dictionary({{"root", uid(1)}})) {
  return Value::dictionary(
      {{"$archiver", "NSKeyedArchiver"}, {"$version", 100000}, {"$top", top}, {"$objects", objects}});
}
// classUid is the index of the class record in the objects list, so it has to match the position
// at which the caller places that record.
Value arrayObject(Value members, std::int64_t classUid) {
  return Value::dictionary({{"NS.objects", members}, {"$class", uid(classUid)}});
}

// Every archive here is well formed as a property list but breaks a rule of the keyed layout or
// costs too much to expand. The decoder must answer with an empty result each time.
TEST_F(KeyedArchiveTest, HostileArchivesAreRefusedWithoutCrashing) {
  Value exponential = Value::array({"$null", classRecord("NSArray"), arrayObject(Value::array({}), 1)});
  // Each new array refers twice to the one before it. The list starts with three entries, so level
  // 0 points to slot 2 and the loop ends with 63 entries. Expanded as a tree, the last array would
  // contain 2 to the power of 60 copies of the first.
  for (int level = 0; level < 60; ++level) {
    std::int64_t previous = static_cast<std::int64_t>(exponential.size()) - 1;
    exponential.push_back(arrayObject(Value::array({uid(previous), uid(previous)}), 1));
  }
  struct Case {
    const char* name;
    Value archive;
    // Selects the entry point: true decodes the root as a registered object, false as a plain
    // value.
    bool asObject;
  };
  // Unless a case supplies its own top, slot 1 is the root and its $class refers to a later slot.
  // In the case with a class UID that is no record, UID 0 leads to the null string instead. The
  // unpaired dictionary has one key and no objects.
  const Case cases[] = {
      {"uid out of range", archive(Value::array({"$null"}), Value::dictionary({{"root", uid(99)}})), false},
      {"element out of range",
       archive(Value::array({"$null", arrayObject(Value::array({uid(1000000)}), 2), classRecord("NSArray")})),
       false},
      {"class uid not a record", archive(Value::array({"$null", arrayObject(Value::array({}), 0)})), false},
      {"class record without name",
       archive(Value::array({"$null", arrayObject(Value::array({}), 2), Value::dictionary({{"x", 1}})})),
       false},
      {"array containing itself",
       archive(Value::array({"$null", arrayObject(Value::array({uid(1)}), 2), classRecord("NSArray")})),
       false},
      {"object referring to itself",
       archive(Value::array(
           {"$null", Value::dictionary({{"$class", uid(2)}, {"link", uid(1)}}), classRecord("TestLayer")})),
       true},
      {"unregistered but allowed class",
       archive(Value::array({"$null", Value::dictionary({{"$class", uid(2)}}), classRecord("NSDate")})),
       true},
      {"dictionary key not a string",
       archive(Value::array({"$null",
                             Value::dictionary({{"NS.keys", Value::array({uid(3)})},
                                                {"NS.objects", Value::array({uid(3)})},
                                                {"$class", uid(2)}}),
                             classRecord("NSDictionary"), 5})),
       false},
      {"unpaired dictionary",
       archive(Value::array(
           {"$null",
            Value::dictionary(
                {{"NS.keys", Value::array({uid(3)})}, {"NS.objects", Value::array()}, {"$class", uid(2)}}),
            classRecord("NSDictionary"), "k"})),
       false},
      {"wrong version",
       Value::dictionary(
           {{"$version", 1}, {"$top", Value::dictionary()}, {"$objects", Value::array({"$null"})}}),
       false},
      {"no objects", Value::dictionary({{"$version", 100000}, {"$top", Value::dictionary()}}), false},
      {"exponential sharing",
       archive(exponential,
               Value::dictionary({{"root", uid(static_cast<std::int64_t>(exponential.size()) - 1)}})),
       false},
  };
  auto options = everything();
  // Bounds the work for the exponential case. The number of values doubles with each level, and 2
  // to the power of 17 is 131072, so the limit is passed long before level 60.
  options.maxDecodedValues = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = PropertyList::toData(c.archive, PropertyList::Format::Binary);
    // Writing has to succeed, or the refusal below would say nothing about the unarchiver.
    ASSERT_TRUE(bytes.has_value());
    if (c.asObject) {
      EXPECT_EQ(KeyedUnarchiver::unarchiveObject(*bytes, options), nullptr);
    } else {
      EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(*bytes, options).has_value());
    }
  }
  // The header is that of a binary property list, but the three bytes after it cannot form a body.
  const std::uint8_t garbage[] = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(garbage, everything()).has_value());
  EXPECT_FALSE(KeyedUnarchiver::unarchiveValue({}, everything()).has_value());
}

TEST_F(KeyedArchiveTest, DecodersReadNumbersInlineOrAsObjectsAndFallBackOnMissingKeys) {
  // Needs no static decode function, because the test registers a lambda that records what the
  // coder returns.
  class Numbers : public Archivable {
   public:
    std::string className() const override { return "TestNumbers"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
      coder.encodeValue("objectInt", 200);
      coder.encodeValue("objectReal", 1.5);
      coder.encodeInt("inlineInt", -3);
      coder.encodeValue("objectBool", true);
    }
  };
  Value seen;
  ArchiveClassRegistry::registerClass(
      "TestNumbers", [&seen](KeyedUnarchiver& coder) -> std::shared_ptr<Archivable> {
        // The last three reads cover the fallbacks: an absent key gives 42, a number read as a
        // string gives the fallback text, and containsKey reports the absent key as false.
        seen = Value::array({coder.decodeInt("objectInt"), coder.decodeDouble("objectReal"),
                             coder.decodeInt("inlineInt"), coder.decodeBool("objectBool"),
                             coder.decodeInt("missing", 42), coder.decodeString("objectInt", "fallback"),
                             coder.containsKey("missing")});
        return std::make_shared<Numbers>();
      });
  auto data = KeyedArchiver::archivedDataWithRootObject(Numbers());
  ASSERT_TRUE(data.has_value());
  // Only TestNumbers is allowed, so numbers stored through encodeValue must be readable without
  // the number class in the set.
  ASSERT_NE(KeyedUnarchiver::unarchiveObject(*data, allowing({"TestNumbers"})), nullptr);
  EXPECT_EQ(seen, Value::array({200, 1.5, -3, true, 42, "fallback", false}));
}

}  // namespace
}  // namespace plat
