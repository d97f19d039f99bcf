/*
 * Checks oZFeatureSettingsStore mainly through a table of rows, each able to write a changed value
 * through one setter and to compare one getter across two stores. A typical test fills stores with
 * changed values, runs a reset, an unpack or a file read, and then asks expectRows which rows hold
 * the expected value and which stayed put. The rest pin default values, sharing of lists and
 * gradients, access by name and reading during writes. Stores take some defaults from process-wide
 * settings and the localisation table, so the fixture resets the settings around each test and
 * gives it its own data folder.
 */
#include "features/oZFeatureSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "uikit/KPGradient.h"
#include "uikit/KPGradientPoint.h"

namespace {

using namespace oZFeatureSettingsKinds;
using plat::Value;

// --- a value that differs from any default, one per kind

float perturbed(float value) {
  // The result must differ from the input, not be a sensible setting. A float so large that adding
  // 1.5 rounds away would come back unchanged, which the assertion in perturbAll reports.
  return value + 1.5f;
}
double perturbed(double value) {
  return value + 1.5;
}
int32_t perturbed(int32_t value) {
  // No range is respected: a default of -1 becomes 6, whether or not 6 means anything to the
  // setting.
  return value + 7;
}
int64_t perturbed(int64_t value) {
  return value + 7;
}
bool perturbed(bool value) {
  return !value;
}
Point perturbed(Point value) {
  return {value.x + 1, value.y + 2};
}
Size perturbed(Size value) {
  return {value.width + 1, value.height + 2};
}
Colour perturbed(Colour) {
  // The default is ignored here, so this works as long as no row has this very colour as its
  // default. The four channels differ from each other, so a swapped pair would show up.
  return {0.125, 0.25, 0.375, 0.5};
}
String perturbed(const String& value) {
  return value + " changed";
}
StringList perturbed(const StringList&) {
  return {"changed.png", "other.png"};
}
NumberList perturbed(const NumberList&) {
  // A new list per call keeps two perturbed stores from sharing one object; they still compare
  // equal because same() looks at the contents.
  return std::make_shared<std::vector<float>>(std::vector<float>{42, 43});
}
GpuImage perturbed(const GpuImage&) {
  // Image rows count as changed by going from null to an object, since same() compares nothing but
  // presence. A row whose default is an image would fail in perturbAll.
  return std::make_shared<KPMetalImage>();
}
CpuImage perturbed(const CpuImage&) {
  return std::make_shared<oZImage>();
}
Gradient perturbed(const Gradient&) {
  auto gradient = std::make_shared<KPGradient>();
  gradient->addWithPoint(KPGradientPoint::initWithPositionColor(0.25f, Colour{0.1, 0.2, 0.3, 1}));
  return gradient;
}
Placement perturbed(const Placement&) {
  return {{2, 3}, {0.25, 0.5}, 0.5f, 0.25f, oZBlendModeScreen};
}
// The span views the source store's own block, so the changed numbers go into a separate array.
// Writing through the span would alter the defaults being compared against.
Levels::Values perturbed(std::span<float, Levels::kCount> value) {
  Levels::Values changed{};
  std::transform(value.begin(), value.end(), changed.begin(), [](float v) { return v + 2; });
  return changed;
}

// --- equal content (objects of two stores are never the same object)

template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}
bool same(std::span<float, Levels::kCount> a, std::span<float, Levels::kCount> b) {
  return std::equal(a.begin(), a.end(), b.begin());
}
bool same(const NumberList& a, const NumberList& b) {
  // Two null lists count as different, so a getter that returns null fails a check for unchanged
  // rows instead of passing unnoticed.
  return a && b && *a == *b;
}
bool same(const GpuImage& a, const GpuImage& b) {
  return !a == !b;
}
bool same(const CpuImage& a, const CpuImage& b) {
  return !a == !b;
}
bool same(const Gradient& a, const Gradient& b) {
  // The sizes are compared first because std::equal below takes no end for the second range and
  // would read past a shorter one.
  if (!a || !b || a->points().size() != b->points().size()) return false;
  return std::equal(a->points().begin(), a->points().end(), b->points().begin(),
                    [](const auto& p, const auto& q) {
                      return p->position() == q->position() && p->color() == q->color();
                    });
}
bool same(const Placement& a, const Placement& b) {
  return a.scale == b.scale && a.offset == b.offset && a.angle == b.angle && a.alpha == b.alpha &&
         a.blendMode == b.blendMode;
}

// One row of the table, type-erased once so that the checks below loop over
// rows instead of expanding the whole table per check.
struct Row {
  // Spelled by the preprocessor from the same group identifier as GroupCase::group, which is what
  // lets the reset test match rows to groups by text.
  std::string_view group;
  std::string_view name;
  bool resettable;
  // Reads the value from `from` and writes the changed one to `store`. The old value in `store`
  // plays no part, so two stores perturbed from the same defaults end up equal.
  void (*perturb)(oZFeatureSettingsStore& store, const oZFeatureSettingsStore& from);
  bool (*same)(const oZFeatureSettingsStore& a, const oZFeatureSettingsStore& b);
};

// The setter needs the capitalised Name as its own argument because the preprocessor cannot change
// case: textToolFont with TextToolFont gives
// store.setTextToolFont(perturbed(from.textToolFont())). The lambdas capture nothing, so they
// convert to the plain function pointers in Row. Kind and whatever follows it are dropped, and the
// trailing comma lets the rows stand side by side in the initialiser of kRows.
#define ROW(resettable, Group, name, Name, Kind, ...)                         \
  Row{#Group, #name, resettable,                                              \
      [](oZFeatureSettingsStore& store, const oZFeatureSettingsStore& from) { \
        store.set##Name(perturbed(from.name()));                              \
      },                                                                      \
      [](const oZFeatureSettingsStore& a, const oZFeatureSettingsStore& b) {  \
        return same(a.name(), b.name());                                      \
      }},
#define RESET_ROW(...) ROW(true, __VA_ARGS__)
#define KEPT_ROW(...) ROW(false, __VA_ARGS__)
const std::vector<Row> kRows{OZ_FEATURE_SETTINGS_PARAMS(RESET_ROW, KEPT_ROW)};
#undef ROW
#undef RESET_ROW
#undef KEPT_ROW

// The assertion catches a setter that stores nothing as well as a perturbed() that returns the
// default. A failure leaves this function but not the calling test, which goes on with the
// remaining rows unperturbed.
void perturbAll(oZFeatureSettingsStore& store, const oZFeatureSettingsStore& defaults) {
  for (const Row& row : kRows) {
    row.perturb(store, defaults);
    ASSERT_FALSE(row.same(store, defaults)) << row.name << " kept its default";
  }
}

// Every row for which `fromExpected` is true matches `expected`, every other
// row matches `otherwise`.
template <typename Predicate>
void expectRows(const oZFeatureSettingsStore& subject, Predicate fromExpected,
                const oZFeatureSettingsStore& expected, const oZFeatureSettingsStore& otherwise) {
  // EXPECT rather than ASSERT, so one run names all the rows that are wrong.
  for (const Row& row : kRows) {
    const bool fromFirst = fromExpected(row);
    EXPECT_TRUE(row.same(subject, fromFirst ? expected : otherwise))
        << row.name << (fromFirst ? " does not hold the expected value" : " moved");
  }
}

// The predicate picks no row for the expected side, so a mismatch is reported as "moved"; the
// reference is passed twice just to fill both parameters.
void expectUnchanged(const oZFeatureSettingsStore& subject, const oZFeatureSettingsStore& reference) {
  expectRows(
      subject, [](const Row&) { return false; }, reference, reference);
}

class FeatureSettingsStoreTest : public ::testing::Test {
 protected:
  // The shared settings are reset before a test builds its stores because defaults such as
  // colorizeColor are read from them.
  void SetUp() override {
    plat::Paths::setDataDirectory(folder_.path());
    oZSettings::getSettings().resetValues();
  }
  // Tests may alter the shared settings, as the scheme colour test does, so they are reset again
  // for the next one. The data directory is cleared while folder_ still exists, since members are
  // destroyed after TearDown.
  void TearDown() override {
    oZSettings::getSettings().resetValues();
    plat::Paths::setDataDirectory({});
  }

  // The parent directory may not exist yet; a test that writes this file itself creates it first.
  static std::filesystem::path storeFile() {
    return oZCommon::getLibraryPathForFileForSession("featureSettingsStore", false);
  }

  // GoogleTest builds a new fixture object for each test, so no settings file carries over from
  // one to the next.
  testsupport::TempDir folder_;
};

// --- every group's reset, against a store whose every value was changed

struct GroupCase {
  const char* group;
  void (oZFeatureSettingsStore::*reset)();
};

// GROUP_CASE is passed for both parameters of the list macro, so both sorts of group it tells
// apart get a case. An entry ColorMap becomes {"ColorMap",
// &oZFeatureSettingsStore::resetColorMap}.
const GroupCase kGroups[] = {
#define GROUP_CASE(Group) {#Group, &oZFeatureSettingsStore::reset##Group},
    OZ_FEATURE_SETTINGS_GROUPS(GROUP_CASE, GROUP_CASE)
#undef GROUP_CASE
};

class FeatureSettingsResetTest : public FeatureSettingsStoreTest,
                                 public ::testing::WithParamInterface<GroupCase> {};

TEST_P(FeatureSettingsResetTest, ReturnsExactlyItsResettableRowsToTheirDefaults) {
  const std::string_view group = GetParam().group;
  const oZFeatureSettingsStore defaults;
  oZFeatureSettingsStore changed;
  oZFeatureSettingsStore subject;
  perturbAll(changed, defaults);
  perturbAll(subject, defaults);
  // A new store has this flag false, so finding it still true at the end shows that the reset left
  // it alone.
  subject.setFinalChange(true);

  (subject.*GetParam().reset)();

  // Rows of the group that are marked as kept must still hold their changed value, as must the
  // rows of all other groups. A reset that does too much therefore fails just like one that does
  // too little.
  expectRows(
      subject, [group](const Row& row) { return row.resettable && row.group == group; }, defaults, changed);
  EXPECT_TRUE(subject.finalChange());
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GroupCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const GroupCase& test, std::ostream* out) {
  *out << test.group;
}

// Test name suffixes must be unique and made of letters, digits and underscores; group names fit
// because they are also parts of C++ identifiers.
std::string groupName(const ::testing::TestParamInfo<GroupCase>& test) {
  return test.param.group;
}

INSTANTIATE_TEST_SUITE_P(EveryGroup, FeatureSettingsResetTest, ::testing::ValuesIn(kGroups), groupName);

// --- a new store

TEST_F(FeatureSettingsStoreTest, NewStoreHoldsTheDefaultsAndLeavesTheUnresetValuesZero) {
  const oZFeatureSettingsStore store;
  EXPECT_FALSE(store.finalChange());
  for (bool flag :
       {store.cameraFillSwapCamera(), store.cameraFillTakeSnap(), store.cameraFillReset(),
        store.cameraFillHasPermission(), store.gradientIsEllipse(), store.paintBrushFollowFlowAngle()}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_EQ(store.textToolTextImage(), nullptr);

  // Only the lengths are pinned here; a changed number inside one of these lists would pass this
  // test.
  EXPECT_EQ(store.colorMapColors()->size(), 12u);
  EXPECT_EQ(store.colorMapPositions()->size(), 1u);
  EXPECT_EQ(store.gradientColors()->size(), 12u);
  EXPECT_EQ(store.gradientPositions()->size(), 1u);
  EXPECT_EQ(store.edgeContourColors()->size(), 8u);
  EXPECT_TRUE(store.edgeContourPositions()->empty());
  EXPECT_EQ(store.innerGlowColors()->size(), 8u);
  EXPECT_TRUE(store.innerGlowPositions()->empty());

  // Floats nearest the decimal, and the two widened from float.
  EXPECT_EQ(store.textToolShadowOffsetX(), 0.57f);
  EXPECT_EQ(store.kGlitchCoordDistortX(), 0.51f);
  EXPECT_EQ(store.motionLinearDeltaStepX(), 0.003f);
  // The double holds the float's value, about 0.569999993, so a comparison with the double literal
  // 0.57 would fail. frameColor1Width below is the opposite case and matches the plain double
  // 0.07.
  EXPECT_EQ(store.shapeShadowOffsetX(), static_cast<double>(0.57f));
  EXPECT_EQ(store.gradientEllipseSize(), (plat::Size{0.7f, 0.7f}));
  EXPECT_EQ(store.frameColor1Width(), 0.07);
  EXPECT_EQ(store.textTileTextureIndex(), -1);
  EXPECT_EQ(store.textToolTextAlignment(), 1);

  EXPECT_EQ(store.textToolText(), "Double tap to edit");
  EXPECT_EQ(store.textToolFont(), "Arial-BoldMT");
  EXPECT_EQ(store.textToolColor(), Colour::white());
  EXPECT_TRUE(same(store.textToolTextBlendInfo(), oZBlendInfoMakeDefault()));
  EXPECT_EQ(store.paintBrushTips(), StringList{"brushPattern1.png"});
  EXPECT_EQ(store.electricSparkColor(), Colour::fromBytes(162, 2, 254));
  EXPECT_EQ(store.colorizeColor(), oZSettings::getSettings().getSchemeColorPrimary());

  // This reference into the gradient stays usable because the store holds on to the gradient and
  // nothing resets it before the end of the test.
  const auto& stops = store.longShadowGradient()->points();
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0]->position(), 0);
  EXPECT_EQ(stops[0]->color(), Colour::fromBytes(245, 208, 0));
  EXPECT_EQ(stops[1]->position(), 0.5f);
  EXPECT_EQ(stops[2]->color(), (Colour{0, 0.3, 0, 1}));
  // The two shadows need separate gradient objects, or editing the stops of one would change the
  // other.
  EXPECT_NE(store.longShadowGradient(), store.radialShadowGradient());
}

TEST_F(FeatureSettingsStoreTest, SchemeColourIsTheOneInForceWhenTheResetRuns) {
  oZFeatureSettingsStore store;
  const Colour before = store.colorFillColor();
  oZSettings::getSettings().setUseKovaUI(!oZSettings::getSettings().useKovaUI());
  oZSettings::getSettings().resetSchemeColor();
  const Colour now = oZSettings::getSettings().getSchemeColorPrimary();
  // If both schemes had the same colour, the checks below would pass without showing when the
  // colour is read.
  ASSERT_NE(before, now) << "the two schemes share a primary colour";

  // The store took its colour when it was built, so a scheme change does not reach it until a
  // reset reads the settings again.
  EXPECT_EQ(store.colorFillColor(), before);
  store.resetColorFill();
  store.resetColorize();
  EXPECT_EQ(store.colorFillColor(), now);
  EXPECT_EQ(store.colorizeColor(), now);
}

TEST_F(FeatureSettingsStoreTest, NewTextReadsTheLocalisedPlaceholder) {
  plat::setLocalizationTable({{"Double tap to edit", "Zum Bearbeiten doppeltippen"}});
  oZFeatureSettingsStore store;
  // The table is emptied before the text is read, which shows that the lookup happened in the
  // constructor and not in the getter. resetTextData then looks up again and, with no translation,
  // gets the key itself.
  plat::setLocalizationTable({});
  EXPECT_EQ(store.textToolText(), "Zum Bearbeiten doppeltippen");
  store.resetTextData();
  EXPECT_EQ(store.textToolText(), "Double tap to edit");
}

// --- shared objects and the levels block

TEST_F(FeatureSettingsStoreTest, ListsAndGradientsAreSharedUntilAResetReplacesThem) {
  oZFeatureSettingsStore store;
  const NumberList colours = store.colorMapColors();
  colours->push_back(0.25f);
  EXPECT_EQ(store.colorMapColors()->size(), 13u) << "the getter must hand out the store's own list";
  store.resetColorMap();
  // Compares the objects, not their contents. `colours` keeps the old list alive, so the new one
  // cannot happen to get the same address.
  EXPECT_NE(store.colorMapColors(), colours);
  EXPECT_EQ(store.colorMapColors()->size(), 12u);

  // Both pairs have the same type, which the braced list needs in order to be deduced; each ties a
  // gradient getter to the reset that has to replace its object.
  for (auto [take, reset] :
       {std::pair{&oZFeatureSettingsStore::longShadowGradient, &oZFeatureSettingsStore::resetLongShadow},
        std::pair{&oZFeatureSettingsStore::radialShadowGradient,
                  &oZFeatureSettingsStore::resetRadialShadow}}) {
    const Gradient taken = (store.*take)();
    taken->setPoints({});
    EXPECT_TRUE((store.*take)()->points().empty());
    (store.*reset)();
    EXPECT_NE((store.*take)(), taken);
    EXPECT_EQ((store.*take)()->points().size(), 3u);
    EXPECT_TRUE(taken->points().empty()) << "the reset must not reach into the old gradient";
  }
}

TEST_F(FeatureSettingsStoreTest, LevelsBlockIsOwnedByTheStoreAndRewrittenInPlace) {
  oZFeatureSettingsStore store;
  const std::span<float, Levels::kCount> block = store.histogramParams();

  // The panel writes straight into the block.
  block[4] = 0.25f;
  EXPECT_EQ(store.histogramParams()[4], 0.25f);

  // The setter copies; the caller keeps its own array.
  Levels::Values mine{};
  mine.fill(0.75f);
  store.setHistogramParams(mine);
  mine[0] = 9;
  // Equal addresses show that the setter filled the existing block. A store that swapped in a new
  // array would leave earlier spans, such as `block`, pointing at the old one.
  EXPECT_EQ(store.histogramParams().data(), block.data());
  EXPECT_EQ(block[0], 0.75f);

  store.setHistogramCurrentChannel(2);
  store.resetHistogram();
  EXPECT_EQ(store.histogramParams().data(), block.data());
  EXPECT_EQ(store.histogramCurrentChannel(), 0);
  // Four runs of 0, 0.5, 1 make 12 numbers and four runs of 0, 1 make 8, together the 20 of the
  // block.
  const Levels::Values expected{0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin()));
}

TEST_F(FeatureSettingsStoreTest, ReadersOnOtherThreadsSeeWholeValues) {
  oZFeatureSettingsStore store;
  // Set before the writer starts, because the reader may look first and counts any centre with x
  // different from y as torn.
  store.setRadialShadowCenter({0, 0});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      const double v = i % 2 ? 1.0 : 2.0;
      store.setRadialShadowCenter({v, v});
      // The lengths differ widely so that the string's storage has to change between writes. The
      // reader accepts the long name by its length of 46, so this literal and that number must
      // change together.
      store.setTextToolFont(i % 2 ? "A" : "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
      store.setGradientColors(std::make_shared<std::vector<float>>(static_cast<std::size_t>(i % 5), 1.0f));
    }
    done = true;
  });
  // Failures are counted, not asserted inside the loop: leaving the test before join() would
  // destroy a joinable thread, which terminates the program.
  int torn = 0;
  while (!done) {
    const Point centre = store.radialShadowCenter();
    const String font = store.textToolFont();
    const NumberList colours = store.gradientColors();
    // Arial-BoldMT is the default font, which the reader can still see before the first write. The
    // list may be empty, as i % 5 can be 0, but not null.
    if (centre.x != centre.y || (font != "A" && font.size() != 46 && font != "Arial-BoldMT") || !colours)
      ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
}

// --- by name

struct KeyCase {
  const char* key;
  Value value;
};

TEST_F(FeatureSettingsStoreTest, ValuesTravelByNameInTheShapeOfAParameterDictionary) {
  // The fractions are all exact in binary, so a value comes back equal even if the store keeps it
  // as a float. Something like 0.1 would return slightly changed.
  const KeyCase cases[] = {
      {"vignetteRadius", Value(0.25)},
      {"polarZoom", Value(0.125)},
      {"lightOverlayCatagory", Value(2)},
      {"textToolTextAlignment", Value(2)},
      {"radialShadowSpreadOut", Value(true)},
      {"radialShadowCenter", Value::array({0.25, 0.75})},
      {"gradientEllipseSize", Value::array({0.5, 0.25})},
      {"paintBrushColor", Value::array({0.25, 0.5, 0.75, 1.0})},
      {"textToolFont", Value("Helvetica")},
      {"gradientPositions", Value::array({0.25, 0.75})},
      {"paintBrushTips", Value::array({"a.png", "b.png"})},
      {"histogramParams", Value(Value::Array(20, Value(0.5)))},
      {"textToolTextBlendInfo",
       oZBlendInfoJSONData({{0.5, 0.5}, {0.25, 0.25}, 0.5f, 0.75f, oZBlendModeMultiply})},
  };
  oZFeatureSettingsStore store;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(store.setValueForKey(c.value, c.key));
    EXPECT_EQ(store.valueForKey(c.key), c.value);
  }
  // The typed getters confirm that the named write reached the real setting with x and y in order;
  // index 19 is the last of the 20 levels.
  EXPECT_EQ(store.radialShadowCenter(), (plat::Point{0.25, 0.75}));
  EXPECT_EQ(store.histogramParams()[19], 0.5f);
}

TEST_F(FeatureSettingsStoreTest, ByNameRefusesUnknownNamesObjectsAndWrongShapes) {
  // The cases cover an unknown name, object settings that have no by-name form even for an empty
  // value, a wrong type, too few elements, and lists where a single bad element must sink the
  // whole write.
  const KeyCase cases[] = {
      {"vignetteRadiuss", Value(0.5)},
      {"longShadowGradient", Value::array({0.5})},
      {"colorMapImage", Value()},
      {"gradientPixels", Value()},
      {"vignetteRadius", Value("wide")},
      {"radialShadowCenter", Value::array({0.5})},
      {"paintBrushColor", Value::array({0.5, 0.5, 0.5})},
      {"gradientColors", Value::array({0.5, "red"})},
      {"paintBrushTips", Value::array({"a.png", 3})},
      {"histogramParams", Value::array({0.5, 0.5})},
      {"textToolFont", Value(3)},
  };
  oZFeatureSettingsStore store;
  const oZFeatureSettingsStore untouched;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(store.setValueForKey(c.value, c.key));
  }
  // Refusal must come before any writing: storing the two numbers given for histogramParams before
  // noticing that 18 are missing would show up here.
  expectUnchanged(store, untouched);
  EXPECT_FALSE(store.valueForKey("longShadowGradient"));
  EXPECT_FALSE(store.valueForKey("textToolTextImage"));
  EXPECT_FALSE(store.valueForKey("nothing"));
}

// --- the paint brush's file form

TEST_F(FeatureSettingsStoreTest, DefaultsSerializeToTheGoldenPropertyList) {
  const std::optional<Value> golden =
      plat::PropertyList::read(testsupport::sourcePath("tests/features/featureSettingsStore.golden.plist"));
  ASSERT_TRUE(golden && golden->isDictionary());

  const oZFeatureSettingsStore store;
  store.serialize();
  const std::optional<Value> written = plat::PropertyList::read(storeFile());
  ASSERT_TRUE(written && written->isDictionary());
  EXPECT_EQ(*written, *golden);
  EXPECT_EQ(written->getDictionary()->keys(), golden->getDictionary()->keys());

  oZFeatureSettingsStore changed;
  // Starting from changed values shows that the size of 20 and the black colour come from the
  // golden file and are not simply defaults.
  perturbAll(changed, store);
  changed.unpackPaintBrushParams(*golden->getDictionary());
  EXPECT_EQ(changed.paintBrushSize(), 20);
  EXPECT_EQ(changed.paintBrushColor(), Colour::black());
}

TEST_F(FeatureSettingsStoreTest, UnpackRestoresTheSixNumbersAndTheColourOnly) {
  const oZFeatureSettingsStore defaults;
  Value::Dictionary packed;
  defaults.packPaintBrushParams(packed);

  oZFeatureSettingsStore store;
  perturbAll(store, defaults);
  oZFeatureSettingsStore changed;
  perturbAll(changed, defaults);
  store.unpackPaintBrushParams(packed);

  // These names must match what the pack and unpack calls cover. If unpack restored one more
  // setting, its row would be reported as moved until it is listed here.
  const auto inForm = [](const Row& row) {
    for (std::string_view key :
         {"paintBrushSize", "paintBrushPressure", "paintBrushTailLength", "paintBrushScatter",
          "paintBrushAngleJitter", "paintBrushSizeJitter", "paintBrushColor"}) {
      if (row.name == key) return true;
    }
    return false;
  };
  expectRows(store, inForm, defaults, changed);

  // Missing or non-number entries read as 0.
  store.unpackPaintBrushParams(
      Value::Dictionary{{"paintBrushSize", Value(8.0)}, {"paintBrushPressure", Value("x")}});
  EXPECT_EQ(store.paintBrushSize(), 8);
  EXPECT_EQ(store.paintBrushPressure(), 0);
  // The dictionary has no colour, and the result is four zeros, alpha included, not the default
  // black.
  EXPECT_EQ(store.paintBrushColor(), (Colour{0, 0, 0, 0}));
}

TEST_F(FeatureSettingsStoreTest, DeserializeReadsTheFileAndChangesNothingWithoutOne) {
  const oZFeatureSettingsStore defaults;
  oZFeatureSettingsStore store;
  perturbAll(store, defaults);
  oZFeatureSettingsStore changed;
  perturbAll(changed, defaults);

  store.deserialize();  // no file yet
  std::filesystem::create_directories(storeFile().parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // deserialize reads it. The next case is a readable property list whose root is an array instead
  // of a dictionary.
  std::ofstream(storeFile()) << "not a property list";
  store.deserialize();
  ASSERT_TRUE(plat::PropertyList::write(Value::array({1.0}), storeFile()));
  store.deserialize();
  expectUnchanged(store, changed);

  store.serialize();
  // A new store holds defaults that differ from the perturbed values, so equality below can come
  // only from the file.
  oZFeatureSettingsStore fresh;
  fresh.deserialize();
  EXPECT_EQ(fresh.paintBrushSize(), store.paintBrushSize());
  EXPECT_EQ(fresh.paintBrushSizeJitter(), store.paintBrushSizeJitter());
  EXPECT_EQ(fresh.paintBrushColor(), store.paintBrushColor());
}

}  // namespace
