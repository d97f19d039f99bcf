/*
 * Saves the current paint-brush parameters as preset files and puts them back into the parameter
 * store on request. Each library holds an ordered list of UUIDs in memory, mirrored by its info
 * file, while the preset contents are read from disk each time they are needed. An index is first
 * turned into a UUID under mLock, and the UUID then leads to the file. Changes to the list are
 * written to disk first and taken over in memory only if that worked. A separate process-wide lock
 * guards the pair of shared libraries.
 */
#include "brushes/KPBrushSettingsLib.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "brushes/KPBrushTipLib.h"
#include "brushes/KPLibraryFiles.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UUID.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {
constexpr std::string_view kInfoFileName = "customSettingsInfo.plist";
constexpr std::string_view kTipsKey = "paintBrushTips";

// The real-valued keys, then the flags; the tip list comes last.
constexpr std::array<std::string_view, 11> kRealKeys = {
    "paintBrushScatter",          "paintBrushAngleJitter",        "paintBrushSizeJitter",
    "paintBrushColorShadeJitter", "paintBrushHueJitter",          "paintBrushCanvasPickInterval",
    "paintBrushSpacing",          "paintBrushDottedLineInterval", "paintBrushPressure",
    "paintBrushTailLength",       "paintBrushExtraSize"};
constexpr std::array<std::string_view, 5> kFlagKeys = {"paintBrushIsSmudge", "paintBrushSizeChangeWithZoom",
                                                       "paintBrushRandomFlipH", "paintBrushFollowFlowAngle",
                                                       "paintUseCanvasAsPaintColor"};

// A function-local static is built on first use, so the lock is ready even for a call made during
// the start-up of other static objects.
std::mutex& sharedLock() {
  static std::mutex lock;
  return lock;
}
struct SharedLibraries {
  std::shared_ptr<KPBrushSettingsLib> normal;
  std::shared_ptr<KPBrushSettingsLib> effect;
};
SharedLibraries& sharedLibraries() {
  static SharedLibraries libraries;
  return libraries;
}
// Call with sharedLock() held, since the check and the two assignments must be one step. Both
// libraries are made together, so if either is missing both are replaced.
SharedLibraries& madeLibraries() {
  auto& libraries = sharedLibraries();
  if (!libraries.normal || !libraries.effect) {
    libraries.normal = std::make_shared<KPBrushSettingsLib>(KPBrushSettingsLib::kNormalLibName);
    libraries.effect = std::make_shared<KPBrushSettingsLib>(KPBrushSettingsLib::kEffectLibName);
  }
  return libraries;
}

// The finite check keeps NaN and infinity, which a real can hold, out of the parameter store.
bool isFiniteNumber(const Value& value) {
  return (value.isInteger() || value.isReal()) && std::isfinite(value.asDouble());
}

// Numbers pass as flags too, so a flag stored as 0 or 1 instead of a boolean is still accepted.
bool isFlag(const Value& value) {
  return value.isBool() || isFiniteNumber(value);
}

// One item that is not a string rejects the whole list. An empty array gives an empty list, which
// is not the same as nullopt; callers that need a tip must check for it.
std::optional<std::vector<std::string>> tipsOf(const Value& value) {
  const Value::Array* items = value.getArray();
  if (!items) return std::nullopt;
  std::vector<std::string> tips;
  for (const Value& item : *items) {
    if (!item.isString()) return std::nullopt;
    tips.push_back(item.asString());
  }
  return tips;
}
}  // namespace

std::shared_ptr<KPBrushSettingsLib> KPBrushSettingsLib::normalBrushSettingsLib() {
  std::lock_guard lock(sharedLock());
  return madeLibraries().normal;
}

std::shared_ptr<KPBrushSettingsLib> KPBrushSettingsLib::effectBrushSettingsLib() {
  std::lock_guard lock(sharedLock());
  return madeLibraries().effect;
}

// Drops only the references held here: a caller that still has a shared_ptr keeps using the old
// library, with its own list and lock.
void KPBrushSettingsLib::releaseSharedInstances() {
  std::lock_guard lock(sharedLock());
  sharedLibraries() = {};
}

// The built-in count is worked out from mLibName, so mLibName must stay declared before
// mBuiltInSettingsCount in the class. Any name other than "Effect" gets 22.
KPBrushSettingsLib::KPBrushSettingsLib(std::string name, std::shared_ptr<oZFeatureSettingsStore> settings)
    : mLibName(std::move(name)),
      mBuiltInSettingsCount(mLibName == kEffectLibName ? 12 : 22),
      mSettings(std::move(settings)) {
  if (!mSettings) mSettings = oZAppData::getAppData()->featureSettings();
  mCustomSettings = getCustomSettingsName();
  KPBrushTipLib::checkIfLib(brushSettingsLibPath());
}

fs::path KPBrushSettingsLib::brushSettingsLibPath() const {
  return oZCommon::getLibraryFolder(false) / ("brush" + mLibName + "SettingLib");
}

fs::path KPBrushSettingsLib::getLibPathForFile(std::string_view fileName) const {
  return kplibfiles::isPlainFileName(fileName) ? brushSettingsLibPath() / fileName : fs::path();
}

int64_t KPBrushSettingsLib::numberOfSettings() const {
  return mBuiltInSettingsCount + numberOfCustomSettings();
}

int64_t KPBrushSettingsLib::numberOfCustomSettings() const {
  std::lock_guard lock(mLock);
  return static_cast<int64_t>(mCustomSettings.size());
}

// Call with mLock held; it doesn't lock by itself because mLock is not recursive. With 22 built-in
// presets, index 23 gives custom = 1, the second user preset, while index 5 gives -17 and so
// nothing.
std::optional<std::string> KPBrushSettingsLib::customNameAt(int64_t index) const {
  const int64_t custom = index - mBuiltInSettingsCount;
  if (custom < 0 || custom >= static_cast<int64_t>(mCustomSettings.size())) return std::nullopt;
  return mCustomSettings[static_cast<size_t>(custom)];
}

std::optional<std::string> KPBrushSettingsLib::settingsNameAtIndex(int64_t index) const {
  std::lock_guard lock(mLock);
  return customNameAt(index);
}

// Real and flag keys may be absent, as applying fills them with 0 or false, but a present one must
// have the right type. The tip list is the one required key.
bool KPBrushSettingsLib::isValidPreset(const Value& preset) {
  const Value::Dictionary* dictionary = preset.getDictionary();
  if (!dictionary) return false;
  for (const auto key : kRealKeys) {
    const Value* value = dictionary->find(key);
    if (value && !isFiniteNumber(*value)) return false;
  }
  for (const auto key : kFlagKeys) {
    const Value* value = dictionary->find(key);
    if (value && !isFlag(*value)) return false;
  }
  const Value* tipsValue = dictionary->find(kTipsKey);
  const auto tips = tipsValue ? tipsOf(*tipsValue) : std::nullopt;
  return tips && KPBrushTipLib::getBrushTipLib()->areBrushTipsValid(*tips);
}

std::optional<Value::Dictionary> KPBrushSettingsLib::readPreset(const std::string& uuid) const {
  const fs::path path = getLibPathForFile(getCustomSettingsNameForUUID(uuid));
  std::error_code error;
  // The error_code overload reports a file system failure as false instead of throwing, so it ends
  // up as a missing preset.
  if (!fs::is_regular_file(path, error)) {
    plat::logWarning("Brush preset {} of library {} has no file", uuid, mLibName);
    return std::nullopt;
  }
  auto preset = plat::PropertyList::read(path);
  if (!preset || !isValidPreset(*preset)) {
    plat::logWarning("Brush preset {} of library {} is damaged; read as missing", uuid, mLibName);
    return std::nullopt;
  }
  return *preset->getDictionary();
}

// The lock covers only the index lookup, not the file read, so a slow disk doesn't hold up other
// callers. A preset removed in between simply reads as missing.
std::optional<Value::Dictionary> KPBrushSettingsLib::settingsAtIndex(int64_t index) const {
  std::optional<std::string> uuid;
  {
    std::lock_guard lock(mLock);
    uuid = customNameAt(index);
  }
  return uuid ? readPreset(*uuid) : std::nullopt;
}

// The preset is read and checked in full before the first value is set, so a damaged file leaves
// the store as it was.
bool KPBrushSettingsLib::applySettingsAtIndex(int64_t index) {
  const auto preset = settingsAtIndex(index);
  if (!preset) return false;
  applyCurrentSettingsFromDictionary(*preset);
  return true;
}

std::optional<plat::graphics::Image> KPBrushSettingsLib::iconForSettingsAtIndex(int64_t index) const {
  const auto preset = settingsAtIndex(index);
  const Value* tipsValue = preset ? preset->find(kTipsKey) : nullptr;
  const auto tips = tipsValue ? tipsOf(*tipsValue) : std::nullopt;
  // front() on an empty list is undefined, hence the second test. The first tip stands for the
  // whole preset.
  if (!tips || tips->empty()) return std::nullopt;
  return KPBrushTipLib::getBrushTipLib()->brushTipIconByName(tips->front());
}

// Writes all 17 keys, with 0 or false for a value the store doesn't have, so a saved preset
// doesn't depend on the defaults used when applying.
Value::Dictionary KPBrushSettingsLib::dictionaryFromCurrentSettings() const {
  Value::Dictionary dictionary;
  for (const auto key : kRealKeys)
    dictionary.set(key, Value(mSettings->valueForKey(key).value_or(Value(0.0)).asDouble()));
  for (const auto key : kFlagKeys)
    dictionary.set(key, Value(mSettings->valueForKey(key).value_or(Value(false)).asBool()));
  Value::Array tips;
  for (const auto& tip : mSettings->paintBrushTips()) tips.emplace_back(tip);
  dictionary.set(kTipsKey, Value(std::move(tips)));
  return dictionary;
}

// Sets every preset key, also those the dictionary lacks, so nothing of the previously applied
// preset remains. A value of the wrong type counts as absent. Reals are narrowed to float on the
// way into the store.
void KPBrushSettingsLib::applyCurrentSettingsFromDictionary(const Value::Dictionary& dictionary) {
  for (const auto key : kRealKeys) {
    const Value* value = dictionary.find(key);
    const float number = value && isFiniteNumber(*value) ? static_cast<float>(value->asDouble()) : 0.0f;
    mSettings->setValueForKey(Value(number), key);
  }
  for (const auto key : kFlagKeys) {
    const Value* value = dictionary.find(key);
    mSettings->setValueForKey(Value(value && isFlag(*value) && value->asBool()), key);
  }
  const Value* tipsValue = dictionary.find(kTipsKey);
  mSettings->setPaintBrushTips(tipsValue ? tipsOf(*tipsValue).value_or(std::vector<std::string>{})
                                         : std::vector<std::string>{});
}

// The file is written before mLock is taken: its random UUID is not yet listed, so no index leads
// to it. The name is listed only afterwards.
bool KPBrushSettingsLib::addSettings(const Value::Dictionary& dictionary) {
  const std::string uuid = plat::UUID::random().uuidString();
  const fs::path path = getLibPathForFile(getCustomSettingsNameForUUID(uuid));
  KPBrushTipLib::checkIfLib(brushSettingsLibPath());
  if (!plat::PropertyList::write(Value(dictionary), path)) {
    plat::logError("Brush preset library {}: the preset could not be written; nothing added", mLibName);
    return false;
  }
  std::lock_guard lock(mLock);
  // Work on a copy, so that a failed write of the list leaves mCustomSettings matching the info
  // file.
  std::vector<std::string> names = mCustomSettings;
  names.push_back(uuid);
  if (!kplibfiles::writeUuidList(names, getLibPathForFile(kInfoFileName))) {
    std::error_code error;
    // Without its list entry the new file could not be reached by index, so it is taken away
    // again; an error here is ignored.
    fs::remove(path, error);
    return false;
  }
  mCustomSettings = std::move(names);
  return true;
}

bool KPBrushSettingsLib::addCurrentSettings() {
  return addSettings(dictionaryFromCurrentSettings());
}

// Call with mLock held. False means only that the list could not be written; a name that is not
// listed gives true, so the caller still deletes a leftover file.
bool KPBrushSettingsLib::removeListedName(const std::string& uuid) {
  std::vector<std::string> names = mCustomSettings;
  const auto found = std::find(names.begin(), names.end(), uuid);
  if (found != names.end()) {
    names.erase(found);
    if (!kplibfiles::writeUuidList(names, getLibPathForFile(kInfoFileName))) return false;
    mCustomSettings = std::move(names);
  }
  return true;
}

void KPBrushSettingsLib::removeCustomSettingsAt(int64_t index) {
  // The lock must be released before removeCustomSettingsByName, which takes it again and would
  // otherwise deadlock. Passing the UUID rather than the index means that a list changed in
  // between can't make another preset go.
  std::optional<std::string> uuid;
  {
    std::lock_guard lock(mLock);
    uuid = customNameAt(index);
  }
  if (uuid) removeCustomSettingsByName(*uuid);
}

void KPBrushSettingsLib::removeCustomSettingsByName(const std::string& uuid) {
  // Only a text that parses as a UUID may go on to form the name of a file to delete.
  if (!plat::UUID::parse(uuid)) return;
  std::lock_guard lock(mLock);
  if (!removeListedName(uuid)) return;
  std::error_code error;
  fs::remove(getLibPathForFile(getCustomSettingsNameForUUID(uuid)), error);
}

// Returns the UUIDs of the matching presets in list order. It works on a copy of the list, so the
// files are read without holding mLock.
std::vector<std::string> KPBrushSettingsLib::settingsWithCustomBrushTip(const std::string& tipName) const {
  std::vector<std::string> names;
  {
    std::lock_guard lock(mLock);
    names = mCustomSettings;
  }
  std::vector<std::string> found;
  for (const auto& uuid : names) {
    // Read whatever the tips' state: a preset whose tip is already gone is
    // still found, so that it can go too.
    const auto preset = plat::PropertyList::read(getLibPathForFile(getCustomSettingsNameForUUID(uuid)));
    const Value::Dictionary* dictionary = preset ? preset->getDictionary() : nullptr;
    const Value* tipsValue = dictionary ? dictionary->find(kTipsKey) : nullptr;
    const auto tips = tipsValue ? tipsOf(*tipsValue) : std::nullopt;
    if (tips && std::find(tips->begin(), tips->end(), tipName) != tips->end()) found.push_back(uuid);
  }
  return found;
}

// Reads the list from disk rather than from mCustomSettings, which is how the constructor first
// fills that member. It takes no lock.
std::vector<std::string> KPBrushSettingsLib::getCustomSettingsName() const {
  return kplibfiles::readUuidList(getLibPathForFile(kInfoFileName));
}

// The text is parsed only as a check; the name keeps its spelling, including upper or lower case,
// so the same spelling must be used to find the file again.
std::string KPBrushSettingsLib::getCustomSettingsNameForUUID(std::string_view uuid) {
  return plat::UUID::parse(uuid) ? "customSettings_" + std::string(uuid) + ".plist" : std::string();
}

// Writes the list in memory over the info file, holding mLock so that an add or removal can't
// change it midway.
bool KPBrushSettingsLib::saveInfo() const {
  std::lock_guard lock(mLock);
  return kplibfiles::writeUuidList(mCustomSettings, getLibPathForFile(kInfoFileName));
}
