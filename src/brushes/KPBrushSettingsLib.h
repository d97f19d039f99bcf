#pragma once

// The user's own brush presets, one library per brush family: "Normal" (the
// Paint brush, after its 22 built-in presets) and "Effect" (the Effect
// brush, after its 12). Each library keeps the folder
// "brush<name>SettingLib" in the data folder with "customSettingsInfo.plist"
// (the preset UUIDs in order) and one "customSettings_<UUID>.plist" per
// preset: a dictionary of 17 paint-brush values of the parameter store
// (brush size and paint colour are not part of a preset).
//
// Index space: below numberOfBuiltInSettings() the panel's own presets (the
// library answers nothing for them), then user preset k at built-in count +
// k.
//
// Preset files are outside input: a file that is not a dictionary of the
// right types, holds a number that is not finite, or lacks 1 to 5 valid tips
// reads as missing, so applying it answers false and changes nothing. A
// preset is listed only once its file is written; a name leaves the list
// before its file goes. Every member takes the library's lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

class oZFeatureSettingsStore;

class KPBrushSettingsLib {
 public:
  static constexpr const char* kNormalLibName = "Normal";
  static constexpr const char* kEffectLibName = "Effect";

  static std::shared_ptr<KPBrushSettingsLib> normalBrushSettingsLib();
  static std::shared_ptr<KPBrushSettingsLib> effectBrushSettingsLib();
  // The next call makes both libraries anew (tests, a new data folder).
  static void releaseSharedInstances();

  // Values come from and go to `settings`, or the editor state's parameter
  // store when none is given.
  explicit KPBrushSettingsLib(std::string name, std::shared_ptr<oZFeatureSettingsStore> settings = nullptr);

  const std::string& libName() const { return mLibName; }
  std::filesystem::path brushSettingsLibPath() const;
  // Empty for a name that is not a plain file name.
  std::filesystem::path getLibPathForFile(std::string_view fileName) const;

  int64_t numberOfSettings() const;
  int64_t numberOfBuiltInSettings() const { return mBuiltInSettingsCount; }
  int64_t numberOfCustomSettings() const;

  // Nothing for a built-in index, an index beyond the library, or a preset
  // whose file is missing or damaged.
  std::optional<plat::Value::Dictionary> settingsAtIndex(int64_t index) const;
  bool applySettingsAtIndex(int64_t index);
  std::optional<std::string> settingsNameAtIndex(int64_t index) const;
  std::optional<plat::graphics::Image> iconForSettingsAtIndex(int64_t index) const;

  plat::Value::Dictionary dictionaryFromCurrentSettings() const;
  // Missing keys set 0, NO or no tip list.
  void applyCurrentSettingsFromDictionary(const plat::Value::Dictionary& dictionary);
  // Whether the preset was stored (its file written and listed).
  bool addSettings(const plat::Value::Dictionary& dictionary);
  bool addCurrentSettings();
  void removeCustomSettingsAt(int64_t index);
  void removeCustomSettingsByName(const std::string& uuid);
  std::vector<std::string> settingsWithCustomBrushTip(const std::string& tipName) const;

  std::vector<std::string> getCustomSettingsName() const;
  // Empty for a text that is no UUID.
  static std::string getCustomSettingsNameForUUID(std::string_view uuid);
  bool saveInfo() const;

  // Whether a property-list value is a preset this library can apply.
  static bool isValidPreset(const plat::Value& preset);

 private:
  std::optional<plat::Value::Dictionary> readPreset(const std::string& uuid) const;
  std::optional<std::string> customNameAt(int64_t index) const;
  bool removeListedName(const std::string& uuid);

  std::string mLibName;
  int64_t mBuiltInSettingsCount = 22;
  std::shared_ptr<oZFeatureSettingsStore> mSettings;
  mutable std::mutex mLock;
  std::vector<std::string> mCustomSettings;
};
