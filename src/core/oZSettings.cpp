/*
 * Keeps the preferences in memory, moves them to and from a property list, and derives a set of
 * interface colours. Construction tries the file first and falls back to the defaults; both ways
 * end by recomputing the colours. Each preference is an atomic of its own, while the colour set is
 * replaced and read as a whole under a mutex. Setters touch neither: a change reaches the colour
 * set with resetSchemeColor() and the file with serialize().
 */
#include "core/oZSettings.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/oZCommon.h"
#include "core/oZNamedColors.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

using plat::Value;
using plat::graphics::Color;

namespace {

struct HSB {
  double hue = 0;  // fraction of a turn
  double saturation = 0;
  double brightness = 0;
  double alpha = 1;
};

// The largest channel picks a base of 0, 2 or 4 sixths of a turn and the other two shift it by up
// to one sixth either way: red 0, green 1, blue 0.5 gives 0.5 + 2 = 2.5 sixths, a hue of about
// 0.417.
HSB toHSB(const Color& color) {
  const double maximum = std::max({color.red, color.green, color.blue});
  const double minimum = std::min({color.red, color.green, color.blue});
  const double chroma = maximum - minimum;
  HSB hsb{0, maximum > 0 ? chroma / maximum : 0, maximum, color.alpha};
  // Greys have no hue; leaving here keeps the divisions below from a zero chroma.
  if (chroma <= 0) return hsb;
  double sixths = 0;
  if (maximum == color.red) {
    // Adding 6 before the remainder keeps the hue from going negative when blue exceeds green:
    // -0.5 becomes 5.5.
    sixths = std::fmod((color.green - color.blue) / chroma + 6, 6);
  } else if (maximum == color.green) {
    sixths = (color.blue - color.red) / chroma + 2;
  } else {
    sixths = (color.red - color.green) / chroma + 4;
  }
  hsb.hue = sixths / 6;
  return hsb;
}

Color fromHSB(const HSB& hsb) {
  const double chroma = hsb.brightness * hsb.saturation;
  const double sixths = std::fmod(hsb.hue * 6, 6);
  // This is the middle channel, rising and falling from sector to sector: at 2.5 sixths the inner
  // remainder is 0.5, so it is half the chroma, and case 2 gives it to blue.
  const double second = chroma * (1 - std::fabs(std::fmod(sixths, 2) - 1));
  const double base = hsb.brightness - chroma;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(sixths)) {
    case 0:
      r = chroma, g = second;
      break;
    case 1:
      r = second, g = chroma;
      break;
    case 2:
      g = chroma, b = second;
      break;
    case 3:
      g = second, b = chroma;
      break;
    case 4:
      r = second, b = chroma;
      break;
    default:
      r = chroma, b = second;
      break;
  }
  return {r + base, g + base, b + base, hsb.alpha};
}

Color adjusted(const Color& color, double saturationFactor, double brightnessFactor) {
  HSB hsb = toHSB(color);
  hsb.saturation *= saturationFactor;
  // Brightness may be scaled above 1, so it is capped: 0.9 * 1.2 = 1.08 becomes 1. Saturation has
  // no cap; the factors passed in this file are at most 1.
  hsb.brightness = std::min(hsb.brightness * brightnessFactor, 1.0);
  return fromHSB(hsb);
}

// Scheme colours are always drawable: a missing name reads as black.
Color namedColor(const std::string& name) {
  return oZNamedColor(name).value_or(Color::black());
}

template <typename T>
void readInteger(const Value& stored, std::string_view key, std::atomic<T>& field) {
  if (const Value* value = stored.find(key)) field = static_cast<T>(value->asInt(field));
}

void readBool(const Value& stored, std::string_view key, std::atomic<bool>& field) {
  if (const Value* value = stored.find(key)) field = value->asBool(field);
}

}  // namespace

oZSettings& oZSettings::getSettings() {
  static oZSettings settings;
  return settings;
}

oZSettings::oZSettings() {
  settingsVersion_ = 1;
  // A successful deserialize() has already set the defaults underneath the stored values, so the
  // reset is needed just on failure.
  if (!deserialize()) resetValues();
}

std::filesystem::path oZSettings::settingsPath() {
  return oZCommon::getLibraryPathForFileForSession(kFileName, false);
}

bool oZSettings::serialize() {
  // The key strings are the file's format and some differ from the member names, such as
  // "exportFileFormat2" for exportFileFormat_. A key renamed here must change in deserialize()
  // too, and files already written would no longer supply that value.
  const Value stored = Value::dictionary({
      {"settingsVersion", settingsVersion_.load()},
      {"red", red_.load()},
      {"green", green_.load()},
      {"blue", blue_.load()},
      {"exportFileFormat2", exportFileFormat_.load()},
      {"exportMaskFormat", exportMaskFormat_.load()},
      {"fixedExportResolutionType", exportResolutionType_.load()},
      {"fixedWorkingResolutionType", workingResolutionType_.load()},
      {"exifPreserveMode", exifPreserveMode_.load()},
      {"viewMaskMode", viewMaskMode_.load()},
      {"enableAutorotateForiPhone", enableAutorotateForiPhone_.load()},
      {"autoHideLayerStack", autoHideLayerStack_.load()},
      {"magnifierType", magnifierType_.load()},
      {"debugEnableTapIndicator", debugEnableTapIndicator_.load()},
      {"shouldSaveIntoAlbum", shouldSaveIntoAlbum_.load()},
      {"disablePhotoPermissionWarning", disablePhotoPermissionWarning_.load()},
      {"stockPhotoSource", stockPhotoSource_.load()},
      {"internalMode", internalMode_.load()},
      {"useKovaUI", useKovaUI_.load()},
      {"aspectLock", aspectLock_.load()},
      {"snapToEdge", snapToEdge_.load()},
      {"useOldMaskLibrary", useOldMaskLibrary_.load()},
      {"useHighResolutionImport", useHighResolutionImport_.load()},
  });
  return plat::PropertyList::write(stored, settingsPath());
}

bool oZSettings::deserialize() {
  const std::filesystem::path path = settingsPath();
  if (!plat::FileUtils::exists(path)) {
    plat::logInfo("No preferences stored yet ({}); using the defaults", path.string());
    return false;
  }
  const std::optional<Value> stored = plat::PropertyList::read(path);
  if (!stored || !stored->isDictionary() || stored->size() == 0) {
    plat::logWarning("Preferences in {} cannot be used; using the defaults", path.string());
    return false;
  }
  // Comes after the last failure return, so an unusable file changes nothing, and before the
  // reads, so defaults don't overwrite stored values.
  resetValues();
  // "settingsVersion" is not consulted: there is only one format so far.
  readInteger(*stored, "exportFileFormat2", exportFileFormat_);
  readInteger(*stored, "exportMaskFormat", exportMaskFormat_);
  readInteger(*stored, "fixedExportResolutionType", exportResolutionType_);
  readInteger(*stored, "fixedWorkingResolutionType", workingResolutionType_);
  readInteger(*stored, "exifPreserveMode", exifPreserveMode_);
  readInteger(*stored, "viewMaskMode", viewMaskMode_);
  readBool(*stored, "enableAutorotateForiPhone", enableAutorotateForiPhone_);
  readBool(*stored, "autoHideLayerStack", autoHideLayerStack_);
  readInteger(*stored, "magnifierType", magnifierType_);
  readBool(*stored, "debugEnableTapIndicator", debugEnableTapIndicator_);
  readBool(*stored, "shouldSaveIntoAlbum", shouldSaveIntoAlbum_);
  readBool(*stored, "disablePhotoPermissionWarning", disablePhotoPermissionWarning_);
  readInteger(*stored, "stockPhotoSource", stockPhotoSource_);
  readBool(*stored, "internalMode", internalMode_);
  readBool(*stored, "useKovaUI", useKovaUI_);
  readBool(*stored, "aspectLock", aspectLock_);
  readBool(*stored, "snapToEdge", snapToEdge_);
  readBool(*stored, "useOldMaskLibrary", useOldMaskLibrary_);
  readBool(*stored, "useHighResolutionImport", useHighResolutionImport_);
  // resetValues() worked out the colours with useKovaUI_ off; the stored flag may differ, so they
  // are worked out again.
  resetSchemeColor();
  return true;
}

void oZSettings::resetValues() {
  const bool heic = oZIsHEICWritingSupported();
  exportFileFormat_ = heic ? 3 : 1;
  exportMaskFormat_ = heic ? 3 : 2;
  exportResolutionType_ = 2;
  workingResolutionType_ = 1;
  exifPreserveMode_ = 2;
  enableAutorotateForiPhone_ = true;
  autoHideLayerStack_ = false;
  magnifierType_ = 2;
  debugEnableTapIndicator_ = false;
  shouldSaveIntoAlbum_ = true;
  stockPhotoSource_ = 1;
  internalMode_ = false;
  useKovaUI_ = false;
  aspectLock_ = false;
  snapToEdge_ = false;
  useOldMaskLibrary_ = true;
  useHighResolutionImport_ = false;
  // Has to follow the assignment of useKovaUI_, which selects the colour names.
  resetSchemeColor();
}

void oZSettings::resetSchemeColor() {
  const std::string suffix = useKovaUI_ ? "Kova" : "";
  SchemeColors colors;
  colors.primary = namedColor("schemeColorPrimary" + suffix);
  colors.gradient1 = namedColor("schemeGradient1" + suffix);
  colors.gradient2 = namedColor("schemeGradient2" + suffix);
  // The variants scale the primary's saturation and brightness: from 0.5 and 0.5, highlight gets
  // 0.4 and 0.6, light 0.45 and 0.55, dark 0.5 and 0.4.
  colors.highlight = adjusted(colors.primary, 0.8, 1.2);
  colors.light = adjusted(colors.primary, 0.9, 1.1);
  colors.dark = adjusted(colors.primary, 1.0, 0.8);
  // Maps each channel from 0..1 to 0.054..0.154, a near-black tint.
  colors.darkShade2 = {0.1 * red_ + 0.054, 0.1 * green_ + 0.054, 0.1 * blue_ + 0.054, 1};
  // Locked just for the copy, with the lookups done before, so readers don't wait on them and see
  // either the old set or the new one.
  std::lock_guard lock(colorMutex_);
  colors_ = colors;
}

oZSettings::SchemeColors oZSettings::schemeColors() const {
  std::lock_guard lock(colorMutex_);
  return colors_;
}

int oZSettings::getImportResolution() const {
  const bool phone = oZCommon::isInterfaceiPhone();
  if (exportResolutionType_ < 2) return phone ? 2048 : 3264;
  if (!phone) return 4096;
  if (oZCommon::isiPhone4OrBelow()) return 2592;
  if (oZCommon::isiPhone6sOrAbove()) return 4096;
  return 3264;
}

bool oZSettings::enableAutorotateForiPhone() const {
  return oZCommon::isInterfaceiPhone() && enableAutorotateForiPhone_;
}

Color oZSettings::getSchemeColorPrimary() const {
  return schemeColors().primary;
}
Color oZSettings::getGradientColor1() const {
  return schemeColors().gradient1;
}
Color oZSettings::getGradientColor2() const {
  return schemeColors().gradient2;
}
Color oZSettings::getSchemeColorButtonHighlight() const {
  return schemeColors().highlight;
}
Color oZSettings::getSchemeColorLight() const {
  return schemeColors().light;
}
Color oZSettings::getSchemeColorDark() const {
  return schemeColors().dark;
}
Color oZSettings::getSchemeColorDarkShade2() const {
  return schemeColors().darkShade2;
}

Color oZSettings::getSchemeColorWithAlpha(double alpha) const {
  // Reads the three channel values directly, so a setter's change shows here at once, without
  // resetSchemeColor().
  return {red_, green_, blue_, alpha};
}

Color oZSettings::getLightWhiteColor() {
  return {0.9, 0.9, 0.9, 1};
}

oZSettings::DiagonalGradient oZSettings::getDiagonalGradient() const {
  // One copy serves both stops; two getter calls could straddle a reset and mix the gradients of
  // two schemes.
  const SchemeColors colors = schemeColors();
  return {{colors.gradient1, colors.gradient2}, {0, 0}, {1, 1}};
}

std::optional<std::string> oZSettings::photoAlbumName() const {
  if (!shouldSaveIntoAlbum_) return std::nullopt;
  return std::string(kAlbumName);
}
