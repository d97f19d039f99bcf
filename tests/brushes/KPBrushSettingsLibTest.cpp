/*
 * Checks how KPBrushSettingsLib keeps user presets on disk: a property-list file for each, named
 * from its UUID, and customSettingsInfo.plist, which gives their order. Indices count the built-in
 * presets first, so the first user preset is 22 in the normal library and 12 in the effect one.
 * Values pass from the shared settings_ store into a preset and back when it is applied. Tests
 * often write the files directly and then open a new library object, which has to find its state
 * on disk rather than in an earlier object's memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "brushes/BrushTest.h"
#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"
#include "core/oZImage.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "support/SourceTree.h"

namespace {

namespace fs = std::filesystem;
using brushtest::BrushTest;
using brushtest::fileText;
using plat::Value;

class BrushSettingsLibTest : public BrushTest {
 protected:
  // Each call makes a new object over the same store, and the folder follows from the name, so a
  // second call reads back what the first one saved.
  std::shared_ptr<KPBrushSettingsLib> library(const char* name = KPBrushSettingsLib::kNormalLibName) {
    return std::make_shared<KPBrushSettingsLib>(name, settings_);
  }
  // A store whose every preset value differs from the defaults.
  void setDistinctValues() {
    // One setter for each of the 17 preset keys; a new key needs a line here, or a lost value
    // could pass unseen. The fractions are sums of powers of two, exact in float and double, so
    // saving and loading cannot round them.
    settings_->setPaintBrushScatter(0.25f);
    settings_->setPaintBrushAngleJitter(0.5f);
    settings_->setPaintBrushSizeJitter(0.125f);
    settings_->setPaintBrushColorShadeJitter(0.375f);
    settings_->setPaintBrushHueJitter(0.0625f);
    settings_->setPaintBrushCanvasPickInterval(3);
    settings_->setPaintBrushSpacing(0.75f);
    settings_->setPaintBrushDottedLineInterval(4);
    settings_->setPaintBrushPressure(0.5f);
    settings_->setPaintBrushTailLength(0.25f);
    settings_->setPaintBrushExtraSize(2);
    settings_->setPaintBrushIsSmudge(true);
    settings_->setPaintBrushSizeChangeWithZoom(false);
    settings_->setPaintBrushRandomFlipH(true);
    settings_->setPaintBrushFollowFlowAngle(true);
    settings_->setPaintUseCanvasAsPaintColor(true);
    settings_->setPaintBrushTips({"brushPattern3.png", "brushPattern27"});
  }
  // Goes round the library's own saving, so a test can place damaged files. The preset gets no
  // index until writeList names its UUID.
  static void writePreset(const KPBrushSettingsLib& lib, const std::string& uuid, const Value& preset,
                          plat::PropertyList::Format format = plat::PropertyList::Format::Xml) {
    ASSERT_TRUE(plat::PropertyList::write(
        preset, lib.getLibPathForFile(KPBrushSettingsLib::getCustomSettingsNameForUUID(uuid)), format));
  }
  static void writeList(const KPBrushSettingsLib& lib, const Value& list) {
    ASSERT_TRUE(plat::PropertyList::write(list, lib.getLibPathForFile("customSettingsInfo.plist")));
  }
  // A golden that cannot be read gives an empty Value, so callers first assert that it is a
  // dictionary.
  static Value goldenPreset() {
    const auto preset =
        plat::PropertyList::read(testsupport::sourcePath("tests/brushes/golden/preset_17_keys.plist"));
    return preset.value_or(Value());
  }
};

// Built-in indices come first and answer nothing; user presets follow.
TEST_F(BrushSettingsLibTest, FreshLibrariesHoldOnlyTheBuiltInPresets) {
  struct Case {
    const char* name;
    int64_t builtIn;
  };
  for (const Case c :
       {Case{KPBrushSettingsLib::kNormalLibName, 22}, Case{KPBrushSettingsLib::kEffectLibName, 12}}) {
    const auto lib = library(c.name);
    EXPECT_EQ(lib->numberOfSettings(), c.builtIn);
    EXPECT_TRUE(fs::is_directory(lib->brushSettingsLibPath()));
    EXPECT_EQ(lib->brushSettingsLibPath().filename(), std::string("brush") + c.name + "SettingLib");
    // The first and last built-in index and the first one past the end, which is out of range
    // while there are no user presets.
    for (int64_t index : {int64_t{0}, c.builtIn - 1, c.builtIn}) {
      EXPECT_FALSE(lib->settingsAtIndex(index));
      EXPECT_FALSE(lib->iconForSettingsAtIndex(index));
      EXPECT_FALSE(lib->settingsNameAtIndex(index));
      EXPECT_FALSE(lib->applySettingsAtIndex(index));
    }
  }
}

// A saved preset is the golden 17-key dictionary; applying it gives the
// store those values back and leaves the brush size and colour alone.
TEST_F(BrushSettingsLibTest, PresetsStoreSeventeenValuesAndApplyThemBack) {
  setDistinctValues();
  const auto lib = library();
  ASSERT_TRUE(lib->addCurrentSettings());
  ASSERT_EQ(lib->numberOfSettings(), 23);
  const auto uuid = lib->settingsNameAtIndex(22);
  ASSERT_TRUE(uuid);
  const fs::path file = lib->getLibPathForFile(KPBrushSettingsLib::getCustomSettingsNameForUUID(*uuid));
  const auto golden = testsupport::sourcePath("tests/brushes/golden/preset_17_keys.plist");
  // With the variable set, the golden is replaced by the file just saved and the comparison below
  // passes by itself, so set it only when the format is meant to change.
  if (std::getenv("VORANDEL_UPDATE_GOLDEN"))
    fs::copy_file(file, golden, fs::copy_options::overwrite_existing);
  EXPECT_EQ(fileText(file), fileText(golden));
  EXPECT_EQ(lib->dictionaryFromCurrentSettings().size(), 17u);

  // Taken before the reset, as this reads the store's present values. The size and colour set next
  // are not among the 17 keys and so must outlast the apply.
  const Value::Dictionary saved = lib->dictionaryFromCurrentSettings();
  settings_->resetPaintBrushParams();
  settings_->setPaintBrushSize(33);
  settings_->setPaintBrushColor({0.1, 0.2, 0.3, 1});
  ASSERT_TRUE(lib->applySettingsAtIndex(22));
  EXPECT_EQ(lib->dictionaryFromCurrentSettings(), saved);
  EXPECT_EQ(settings_->paintBrushSize(), 33);
  EXPECT_EQ(settings_->paintBrushColor(), (plat::graphics::Color{0.1, 0.2, 0.3, 1}));
  EXPECT_TRUE(lib->iconForSettingsAtIndex(22));
}

// Presets are read in either property-list form; the list reads and
// writes as its golden; removing the first of two moves the second up.
TEST_F(BrushSettingsLibTest, ListsAndPresetsRoundTripInBothForms) {
  const Value golden = goldenPreset();
  ASSERT_TRUE(golden.isDictionary());
  {
    const auto lib = library();
    // The same preset goes out once as binary and twice as XML; all three must read back equal.
    writePreset(*lib, brushtest::kUuidA, golden, plat::PropertyList::Format::Binary);
    writePreset(*lib, brushtest::kUuidB, golden);
    writePreset(*lib, brushtest::kUuidC, golden);
    writeList(*lib, Value::array({brushtest::kUuidA, brushtest::kUuidB, brushtest::kUuidC}));
  }
  const auto lib = library();
  ASSERT_EQ(lib->numberOfCustomSettings(), 3);
  for (int64_t index = 22; index < 25; ++index) {
    const auto preset = lib->settingsAtIndex(index);
    ASSERT_TRUE(preset) << index;
    EXPECT_EQ(Value(*preset), golden);
  }
  // Index 24 is the third user preset. What remains, A then B, must match the golden list byte for
  // byte.
  lib->removeCustomSettingsAt(24);
  EXPECT_EQ(fileText(lib->getLibPathForFile("customSettingsInfo.plist")),
            fileText(testsupport::sourcePath("tests/brushes/golden/uuid_list.plist")));
  // Index 3 is a built-in preset, so this removes nothing. The next call then takes A away, and B
  // moves from 23 to 22.
  lib->removeCustomSettingsAt(3);
  lib->removeCustomSettingsAt(22);
  EXPECT_EQ(lib->settingsNameAtIndex(22), brushtest::kUuidB);
  EXPECT_FALSE(fs::exists(
      lib->getLibPathForFile(KPBrushSettingsLib::getCustomSettingsNameForUUID(brushtest::kUuidA))));
  lib->removeCustomSettingsByName(brushtest::kUuidB);
  EXPECT_EQ(lib->numberOfCustomSettings(), 0);
  // A new library sees none either, so the removals also reached the list on disk.
  EXPECT_EQ(library()->numberOfCustomSettings(), 0);
}

// Damaged presets read as missing: applying one answers false and changes
// nothing; the sound preset beside it and the list stay.
TEST_F(BrushSettingsLibTest, DamagedPresetsReadAsMissingAndLoseNothingElse) {
  const Value golden = goldenPreset();
  ASSERT_TRUE(golden.isDictionary());
  // Changes a single key of a good preset, so a case that fails points at that key.
  const auto with = [&](std::string_view key, Value value) {
    Value changed = golden;
    changed.getDictionary()->set(key, std::move(value));
    return changed;
  };
  const auto without = [&](std::string_view key) {
    Value changed = golden;
    changed.getDictionary()->erase(key);
    return changed;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<Value> preset;  // none: no file
    plat::PropertyList::Format format = plat::PropertyList::Format::Xml;
  };
  // One bad value makes the whole preset count as missing: it is neither converted, as "YES" to
  // true might be, nor replaced by a default. NaN and infinity are written in binary form, which
  // stores a real as its raw bits and so hands them to the reader unchanged.
  const std::vector<Case> cases = {
      {"no file", std::nullopt},
      {"not a dictionary", Value::array({golden})},
      {"a real as text", with("paintBrushSpacing", "wide")},
      {"a flag as text", with("paintBrushIsSmudge", "YES")},
      {"a flag as a list", with("paintBrushFollowFlowAngle", Value::array({true}))},
      {"a non-finite real", with("paintBrushPressure", nan), plat::PropertyList::Format::Binary},
      {"an infinite flag", with("paintUseCanvasAsPaintColor", std::numeric_limits<double>::infinity()),
       plat::PropertyList::Format::Binary},
      {"no tips", without("paintBrushTips")},
      {"an empty tip list", with("paintBrushTips", Value::array())},
      {"six tips", with("paintBrushTips", Value::array({"brushPattern1", "brushPattern2", "brushPattern3",
                                                        "brushPattern4", "brushPattern5", "brushPattern6"}))},
      {"an unknown tip", with("paintBrushTips", Value::array({"brushPattern1", "brushPattern77"}))},
      {"an unlisted custom tip", with("paintBrushTips", Value::array({brushtest::kUuidC}))},
      {"tips not strings", with("paintBrushTips", Value::array({1, 2}))},
      {"tips as text", with("paintBrushTips", "brushPattern1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the files of the case before. It has to come before the next library is opened,
    // because opening one creates the folder.
    fs::remove_all(library()->brushSettingsLibPath());
    {
      const auto lib = library();
      writePreset(*lib, brushtest::kUuidA, golden);
      if (c.preset) writePreset(*lib, brushtest::kUuidB, *c.preset, c.format);
      // The good preset takes index 22 and the damaged one 23.
      writeList(*lib, Value::array({brushtest::kUuidA, brushtest::kUuidB}));
    }
    const auto lib = library();
    settings_->resetPaintBrushParams();
    // Compared again after the failed apply, to show that no key was set before the bad one was
    // met.
    const auto before = lib->dictionaryFromCurrentSettings();
    EXPECT_FALSE(lib->settingsAtIndex(23));
    EXPECT_FALSE(lib->applySettingsAtIndex(23));
    EXPECT_FALSE(lib->iconForSettingsAtIndex(23));
    EXPECT_EQ(lib->dictionaryFromCurrentSettings(), before);
    // The damaged preset stays in the list, so the indices of its neighbours do not shift.
    EXPECT_EQ(lib->numberOfCustomSettings(), 2);
    EXPECT_TRUE(lib->applySettingsAtIndex(22));
    EXPECT_EQ(Value(lib->dictionaryFromCurrentSettings()), golden);
  }
  // A list that is not a list of UUIDs keeps its sound entries only.
  const auto lib = library();
  // Entries become part of a file name, so text that is not a UUID, here one with "../" in it,
  // must not get in. Of the four entries only the UUID is kept.
  writeList(*lib, Value::array({Value(7), "../customSettings_x", brushtest::kUuidA, Value::dictionary()}));
  EXPECT_EQ(library()->getCustomSettingsName(), std::vector<std::string>{brushtest::kUuidA});
}

// addSettings answers whether it stored: a failed preset or list write
// leaves the library and its folder as they were.
TEST_F(BrushSettingsLibTest, AFailedWriteStoresNothing) {
  const auto lib = library();
  ASSERT_TRUE(lib->addCurrentSettings());
  // Directory order is unspecified, so the names are sorted before comparing. Listing the whole
  // folder also shows leftover temporary files.
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(lib->brushSettingsLibPath()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  for (int writesBefore : {0, 1}) {
    SCOPED_TRACE(writesBefore);
    // With 0 the first write fails. With 1 the first succeeds and the second fails, so what the
    // first one left behind has to be undone.
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename, writesBefore);
    const bool stored = lib->addCurrentSettings();
    // The fault point is static and would hit later writes of other objects too, so it is switched
    // off before any check.
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
    EXPECT_FALSE(stored);
    EXPECT_EQ(lib->numberOfCustomSettings(), 1);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(library()->numberOfCustomSettings(), 1);
  }
}

// A preset using a custom tip is found by that tip's UUID, in its own
// library only.
TEST_F(BrushSettingsLibTest, PresetsUsingACustomTipAreFound) {
  auto tip = std::make_shared<oZImage>(20, 20);
  tip->setAlpha(255);
  // The tip must be in the tip library first: a preset naming an unlisted custom tip reads as
  // missing.
  const auto uuid = KPBrushTipLib::getBrushTipLib()->addCustomBrushTip(*tip);
  ASSERT_TRUE(uuid);
  const auto normal = library();
  const auto effect = library(KPBrushSettingsLib::kEffectLibName);
  // In the normal library preset 22 does without the custom tip and 23 uses it; the effect
  // library's only user preset, 12, uses it as well. Each search must give just the one from its
  // own library.
  settings_->setPaintBrushTips({"brushPattern2"});
  ASSERT_TRUE(normal->addCurrentSettings());
  settings_->setPaintBrushTips({"brushPattern2", *uuid});
  ASSERT_TRUE(normal->addCurrentSettings());
  ASSERT_TRUE(effect->addCurrentSettings());
  EXPECT_EQ(normal->settingsWithCustomBrushTip(*uuid),
            std::vector<std::string>{*normal->settingsNameAtIndex(23)});
  EXPECT_EQ(effect->settingsWithCustomBrushTip(*uuid),
            std::vector<std::string>{*effect->settingsNameAtIndex(12)});
  // A tip that no preset uses gives an empty list.
  EXPECT_TRUE(normal->settingsWithCustomBrushTip("brushPattern9").empty());
}

}  // namespace
