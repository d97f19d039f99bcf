/*
 * Checks how oZSettings fills itself on construction, writes to and reads from its property list,
 * and derives values from the device and its scheme colours. Most tests store something, construct
 * a fresh instance, which reads the store by itself, and compare the getters. writeStore and
 * readStore go around the class, so the file's content can be set up or inspected separately from
 * what the getters say. expectResetValues is the shared picture of an instance for which nothing
 * usable was stored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "CoreServicesFixture.h"
#include "core/oZSettings.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

using plat::Value;
using plat::graphics::Color;

namespace {

class SettingsTest : public CoreServicesTest {
 protected:
  static void writeStore(const Value& stored) {
    ASSERT_TRUE(plat::PropertyList::write(stored, oZSettings::settingsPath()));
  }
  // A missing or unreadable store gives an empty Value, so a test fails on its comparison and not
  // on an empty optional.
  static Value readStore() { return plat::PropertyList::read(oZSettings::settingsPath()).value_or(Value()); }
};

// Leaves out values that callers check or change themselves, such as magnifierType and the
// autorotation setting.
void expectResetValues(const oZSettings& settings) {
  // The expected formats depend on the machine: 3 for both if HEIC can be written, otherwise 1 for
  // the photo and 2 for the mask.
  const bool heic = oZIsHEICWritingSupported();
  EXPECT_EQ(settings.exportFileFormat(), heic ? 3 : 1);
  EXPECT_EQ(settings.exportMaskFormat(), heic ? 3 : 2);
  EXPECT_EQ(settings.exportResolutionType(), 2);
  EXPECT_EQ(settings.workingResolutionType(), 1);
  EXPECT_EQ(settings.exifPreserveMode(), 2);
  EXPECT_FALSE(settings.autoHideLayerStack());
  EXPECT_FALSE(settings.debugEnableTapIndicator());
  EXPECT_TRUE(settings.shouldSaveIntoAlbum());
  EXPECT_EQ(settings.stockPhotoSource(), 1);
  EXPECT_FALSE(settings.internalMode());
  EXPECT_FALSE(settings.useKovaUI());
  EXPECT_FALSE(settings.aspectLock());
  EXPECT_FALSE(settings.snapToEdge());
  EXPECT_TRUE(settings.useOldMaskLibrary());
  EXPECT_FALSE(settings.useHighResolutionImport());
  EXPECT_EQ(settings.settingsVersion(), 1);
}

TEST_F(SettingsTest, FirstRunHasResetValuesAndPhoneAutorotation) {
  useDevice("iPhone10,3", plat::InterfaceIdiom::Phone);
  oZSettings settings;
  expectResetValues(settings);
  EXPECT_EQ(settings.magnifierType(), 2);
  EXPECT_TRUE(settings.enableAutorotateForiPhone());
  EXPECT_EQ(settings.photoAlbumName(), std::optional<std::string>("Vorandel X"));
}

TEST_F(SettingsTest, MissingKeysTakeResetValues) {
  // Only one key is stored, with a value other than the reset value of 2, so the file is seen to
  // be read while the other settings keep their reset values.
  writeStore(Value::dictionary({{"magnifierType", 0}}));
  oZSettings settings;
  expectResetValues(settings);
  EXPECT_EQ(settings.magnifierType(), 0);
}

TEST_F(SettingsTest, EveryStoredPreferenceSurvivesARoundTripButTheCustomColour) {
  // Values are chosen to differ from the reset values where expectResetValues names one, so a key
  // that is not read back shows up. The exception is mask format 2, which is also the reset value
  // where HEIC cannot be written.
  oZSettings written;
  written.setRed(0.5f);
  written.setGreen(0.25f);
  written.setBlue(1.0f);
  written.setExportFileFormat(0);
  written.setExportMaskFormat(2);
  written.setExportResolutionType(1);
  written.setWorkingResolutionType(0);
  written.setExifPreserveMode(0);
  written.setViewMaskMode(3);
  written.setEnableAutorotateForiPhone(false);
  written.setAutoHideLayerStack(true);
  written.setMagnifierType(1);
  written.setDebugEnableTapIndicator(true);
  written.setShouldSaveIntoAlbum(false);
  written.setDisablePhotoPermissionWarning(true);
  written.setStockPhotoSource(0);
  written.setInternalMode(true);
  written.setUseKovaUI(true);
  written.setAspectLock(true);
  written.setSnapToEdge(true);
  written.setUseOldMaskLibrary(false);
  written.setUseHighResolutionImport(true);
  ASSERT_TRUE(written.serialize());

  const Value stored = readStore();
  // The 22 setters above account for all but one of the keys.
  EXPECT_EQ(stored.size(), 23u);
  EXPECT_DOUBLE_EQ(stored["red"].asDouble(), 0.5);
  // The key in the file ends in 2, unlike the names of the getter and setter.
  EXPECT_EQ(stored["exportFileFormat2"], Value(0));
  EXPECT_EQ(stored["useKovaUI"], Value(true));

  oZSettings read;
  EXPECT_EQ(read.exportFileFormat(), 0);
  EXPECT_EQ(read.exportMaskFormat(), 2);
  EXPECT_EQ(read.exportResolutionType(), 1);
  EXPECT_EQ(read.workingResolutionType(), 0);
  EXPECT_EQ(read.exifPreserveMode(), 0);
  EXPECT_EQ(read.viewMaskMode(), 3);
  EXPECT_TRUE(read.autoHideLayerStack());
  EXPECT_EQ(read.magnifierType(), 1);
  EXPECT_TRUE(read.debugEnableTapIndicator());
  EXPECT_FALSE(read.shouldSaveIntoAlbum());
  EXPECT_TRUE(read.disablePhotoPermissionWarning());
  EXPECT_EQ(read.stockPhotoSource(), 0);
  EXPECT_TRUE(read.internalMode());
  EXPECT_TRUE(read.useKovaUI());
  EXPECT_TRUE(read.aspectLock());
  EXPECT_TRUE(read.snapToEdge());
  EXPECT_FALSE(read.useOldMaskLibrary());
  EXPECT_TRUE(read.useHighResolutionImport());
  // An instance without a store answers "Vorandel X" here; one that loaded a store has no album
  // name.
  EXPECT_FALSE(read.photoAlbumName().has_value());
  // The custom colour is written but never read back.
  EXPECT_EQ(read.red(), 0.0f);
  EXPECT_EQ(read.getSchemeColorDarkShade2(), (Color{0.054, 0.054, 0.054, 1}));
}

TEST_F(SettingsTest, UnusableStoreLeavesTheInstanceAsItWas) {
  const std::vector<std::pair<const char*, std::string>> stores = {
      {"empty dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
      {"not a property list", "settings, but not as we know them"},
      {"an array",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
  };
  for (const auto& [label, text] : stores) {
    SCOPED_TRACE(label);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // constructor below reads it.
    std::ofstream(oZSettings::settingsPath()) << text;
    oZSettings settings;
    expectResetValues(settings);
    // 0 is not the reset value, so a failed deserialize that reset the instance first would be
    // caught.
    settings.setMagnifierType(0);
    EXPECT_FALSE(settings.deserialize());
    EXPECT_EQ(settings.magnifierType(), 0);
  }
}

// The getter takes the device into account, while the stored value is the one that was set. The
// preference is therefore not lost by saving on a tablet.
TEST_F(SettingsTest, AutorotationAnswersNoOffPhonesButTheStoreKeepsIt) {
  useDevice("iPad8,1", plat::InterfaceIdiom::Tablet, 1024, 1366);
  oZSettings settings;
  settings.setEnableAutorotateForiPhone(true);
  EXPECT_FALSE(settings.enableAutorotateForiPhone());
  ASSERT_TRUE(settings.serialize());
  EXPECT_EQ(readStore()["enableAutorotateForiPhone"], Value(true));
}

TEST_F(SettingsTest, FailedWriteIsReportedAndKeepsThePreviousFile) {
  oZSettings settings;
  settings.setMagnifierType(1);
  ASSERT_TRUE(settings.serialize());
  // The redirect makes the settings path point into a folder that does not exist, so the write has
  // to fail.
  oZCommon::setRedirectDir(folder / "no such folder");
  settings.setMagnifierType(0);
  // A non-fatal check, so the redirect is cleared even if this fails. It must be cleared before
  // readStore, which asks for the same path.
  EXPECT_FALSE(settings.serialize());
  oZCommon::setRedirectDir({});
  EXPECT_EQ(readStore()["magnifierType"], Value(1));
}

TEST_F(SettingsTest, ImportResolutionByResolutionTypeAndDevice) {
  struct Case {
    int resolutionType;
    const char* model;
    plat::InterfaceIdiom idiom;
    int expected;
  };
  // Type 0 gives 2048 on the phone tested and type 3 gives 4096. Type 1 separates phone from
  // tablet, and type 2 also depends on the model: three phones give 2592, 3264 and 4096.
  const std::vector<Case> cases = {
      {0, "iPhone10,3", plat::InterfaceIdiom::Phone, 2048},
      {1, "iPhone10,3", plat::InterfaceIdiom::Phone, 2048},
      {1, "iPad8,1", plat::InterfaceIdiom::Tablet, 3264},
      {2, "iPad8,1", plat::InterfaceIdiom::Tablet, 4096},
      {2, "iPad13,8", plat::InterfaceIdiom::Desktop, 4096},
      {2, "iPhone3,1", plat::InterfaceIdiom::Phone, 2592},
      {2, "iPhone8,1", plat::InterfaceIdiom::Phone, 4096},
      {2, "iPhone7,2", plat::InterfaceIdiom::Phone, 3264},
      {3, "iPhone10,3", plat::InterfaceIdiom::Phone, 4096},
  };
  oZSettings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " type " + std::to_string(c.resolutionType));
    // The device changes while the same settings object lives on, so the resolution has to be
    // worked out at each call and not once at construction.
    useDevice(c.model, c.idiom);
    settings.setExportResolutionType(c.resolutionType);
    EXPECT_EQ(settings.getImportResolution(), c.expected);
  }
}

// Brightness and saturation in the hue-saturation-brightness sense, and the
// position of the middle component between the others (which the hue fixes).
struct Tone {
  double brightness, saturation, middle;
};

// The middle component is the sum less the highest and lowest. For (0.2, 0.5, 0.8) the brightness
// is 0.8, the saturation 0.6 / 0.8 = 0.75 and the middle 0.3 / 0.6 = 0.5. Black and greys would
// divide by zero, so they get 0.
Tone toneOf(const Color& color) {
  const double high = std::max({color.red, color.green, color.blue});
  const double low = std::min({color.red, color.green, color.blue});
  const double mid = color.red + color.green + color.blue - high - low;
  return {high, high > 0 ? (high - low) / high : 0, high > low ? (mid - low) / (high - low) : 0};
}

TEST_F(SettingsTest, SchemeColoursDeriveFromTheNamedPrimary) {
  oZSettings settings;
  const Color primary = settings.getSchemeColorPrimary();
  const Tone base = toneOf(primary);
  // With a grey primary the saturation checks would compare 0 with 0 and prove nothing.
  ASSERT_GT(base.saturation, 0);

  struct Case {
    const char* name;
    Color color;
    double saturationFactor, brightnessFactor;
  };
  const std::vector<Case> cases = {{"highlight", settings.getSchemeColorButtonHighlight(), 0.8, 1.2},
                                   {"light", settings.getSchemeColorLight(), 0.9, 1.1},
                                   {"dark", settings.getSchemeColorDark(), 1.0, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tone tone = toneOf(c.color);
    // Brightness is capped at 1: a primary of 0.9 with factor 1.2 gives 1.08 and so 1. Saturation
    // needs no cap, as its factors do not exceed 1.
    EXPECT_NEAR(tone.brightness, std::min(base.brightness * c.brightnessFactor, 1.0), 1e-9);
    EXPECT_NEAR(tone.saturation, base.saturation * c.saturationFactor, 1e-9);
    EXPECT_NEAR(tone.middle, base.middle, 1e-9);
    EXPECT_EQ(c.color.alpha, primary.alpha);
  }
  EXPECT_EQ(settings.getSchemeColorWithAlpha(0.3), (Color{0, 0, 0, 0.3}));
  EXPECT_EQ(oZSettings::getLightWhiteColor(), (Color{0.9, 0.9, 0.9, 1}));
}

TEST_F(SettingsTest, KovaColoursFollowOnlyAfterAReset) {
  oZSettings settings;
  const Color classic = settings.getSchemeColorPrimary();
  const auto classicGradient = settings.getDiagonalGradient();
  settings.setUseKovaUI(true);
  // Switching the option leaves the colours already held; resetSchemeColor picks the set that
  // matches it.
  EXPECT_EQ(settings.getSchemeColorPrimary(), classic);
  settings.resetSchemeColor();
  EXPECT_NE(settings.getSchemeColorPrimary(), classic);
  const auto gradient = settings.getDiagonalGradient();
  ASSERT_EQ(gradient.colors.size(), 2u);
  EXPECT_NE(gradient.colors, classicGradient.colors);
  EXPECT_EQ(gradient.colors[0], settings.getGradientColor1());
  EXPECT_EQ(gradient.endPoint, (plat::Point{1, 1}));
}

}  // namespace
