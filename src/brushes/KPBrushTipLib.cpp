/*
 * Maps tip names and indexes to icons and pixels, and turns photos into custom tips kept on disk.
 * A lookup by name tries the built-in pattern first, then the custom UUIDs held in memory under
 * mLock, and reads the image file only after the lock is released. Adding goes from photo to
 * fitted image, tip, PNG files, list file and finally the list in memory; removing changes the
 * list file and memory before it deletes the PNGs. The mutex is not recursive, so the private
 * helpers leave locking to their callers.
 */
#include "brushes/KPBrushTipLib.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "brushes/KPLibraryFiles.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kInfoFileName = "customBrushInfo.plist";
constexpr std::string_view kPatternPrefix = "brushPattern";

// Function-local statics are built on first use, so the library can be asked for even while other
// static objects are still being set up.
std::mutex& sharedLock() {
  static std::mutex lock;
  return lock;
}
std::shared_ptr<KPBrushTipLib>& sharedLibrary() {
  static std::shared_ptr<KPBrushTipLib> library;
  return library;
}

std::optional<fs::path> builtInResource(std::string_view stem, int number) {
  return plat::Bundle::pathForResource(std::string(stem) + std::to_string(number), "png");
}
}  // namespace

std::shared_ptr<KPBrushTipLib> KPBrushTipLib::getBrushTipLib() {
  // The constructor runs with this lock held, so nothing it calls may come back here, or the
  // thread would block on itself. The lock also keeps two first callers from building two
  // libraries.
  std::lock_guard lock(sharedLock());
  auto& library = sharedLibrary();
  if (!library) library = std::make_shared<KPBrushTipLib>();
  return library;
}

void KPBrushTipLib::releaseSharedInstance() {
  std::lock_guard lock(sharedLock());
  // Only the shared reference goes. Callers still holding the old pointer keep that instance and
  // its own list, separate from the one created next.
  sharedLibrary().reset();
}

// The list is read in the initialiser, before the body makes sure the folder exists; on a first
// run there is no list file yet and the list is empty.
KPBrushTipLib::KPBrushTipLib() : mCustomBrushes(getCustomBrushNames()) {
  checkIfLib(getBrushTipLibPath());
}

fs::path KPBrushTipLib::getBrushTipLibPath() {
  return oZCommon::getLibraryFolder(false) / "brushTipLib";
}

fs::path KPBrushTipLib::getLibPathForFile(std::string_view fileName) {
  return kplibfiles::isPlainFileName(fileName) ? getBrushTipLibPath() / fileName : fs::path();
}

void KPBrushTipLib::checkIfLib(const fs::path& path) {
  // Failures are reported here instead of thrown. Each call overwrites this value, so the outcome
  // of the last one decides whether a message is logged.
  std::error_code error;
  if (fs::exists(path, error) && !fs::is_directory(path, error)) fs::remove(path, error);
  if (!fs::is_directory(path, error)) fs::create_directories(path, error);
  if (error) plat::logError("Cannot make the library folder {}: {}", path.string(), error.message());
}

int64_t KPBrushTipLib::numberOfTips() const {
  return kBuiltInBrushCount + numberOfCustomTips();
}

int64_t KPBrushTipLib::numberOfCustomTips() const {
  std::lock_guard lock(mLock);
  return static_cast<int64_t>(mCustomBrushes.size());
}

// The caller must hold mLock. The index counts the whole library, so 56 gives custom tip 0; the
// result is a copy that stays valid after the lock is released.
std::optional<std::string> KPBrushTipLib::customNameAt(int64_t index) const {
  const int64_t custom = index - kBuiltInBrushCount;
  if (custom < 0 || custom >= static_cast<int64_t>(mCustomBrushes.size())) return std::nullopt;
  return mCustomBrushes[static_cast<size_t>(custom)];
}

std::string KPBrushTipLib::brushTipNameAtIndex(int64_t index) const {
  if (index >= 0 && index < kBuiltInBrushCount)
    return std::string(kPatternPrefix) + std::to_string(index + 1);
  std::lock_guard lock(mLock);
  return customNameAt(index).value_or(std::string());
}

std::optional<plat::graphics::Image> KPBrushTipLib::brushTipIconAtIndex(int64_t index) const {
  const std::string name = brushTipNameAtIndex(index);
  return name.empty() ? std::nullopt : brushTipIconByName(name);
}

std::shared_ptr<const oZImage> KPBrushTipLib::brushTipImageAtIndex(int64_t index) const {
  const std::string name = brushTipNameAtIndex(index);
  return name.empty() ? nullptr : brushTipImageByName(name);
}

std::optional<int> KPBrushTipLib::builtInTipNumber(std::string_view name) {
  if (!name.starts_with(kPatternPrefix)) return std::nullopt;
  name.remove_prefix(kPatternPrefix.size());
  if (name.ends_with(".png")) name.remove_suffix(4);
  // A leading zero or a third digit is refused, so each tip has one number spelling:
  // "brushPattern7" gives 7, while "brushPattern07" and "brushPattern100" give nothing.
  if (name.empty() || name.front() == '0' || name.size() > 2) return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // from_chars stops at the first character that is no digit, so the end check is what refuses
  // "brushPattern5x".
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  if (number < 1 || number > kBuiltInBrushCount) return std::nullopt;
  return number;
}

// The caller must hold mLock. The comparison is exact, so a UUID in another letter case, or with
// ".png" after it, does not match.
bool KPBrushTipLib::isCustomTip(std::string_view name) const {
  return std::find(mCustomBrushes.begin(), mCustomBrushes.end(), name) != mCustomBrushes.end();
}

std::optional<int64_t> KPBrushTipLib::brushTipIndexForName(std::string_view name) const {
  if (const auto number = builtInTipNumber(name)) return *number - 1;
  std::lock_guard lock(mLock);
  const auto found = std::find(mCustomBrushes.begin(), mCustomBrushes.end(), name);
  if (found == mCustomBrushes.end()) return std::nullopt;
  return kBuiltInBrushCount + (found - mCustomBrushes.begin());
}

std::optional<plat::graphics::Image> KPBrushTipLib::brushTipIconByName(std::string_view name) const {
  if (const auto number = builtInTipNumber(name)) {
    const auto path = builtInResource("brushIcon", *number);
    return path ? kplibfiles::readIcon(*path) : std::nullopt;
  }
  {
    // The lock covers only the membership check, so a slow file read does not hold up other
    // threads. The tip may be removed in between, and then its file is gone by the time it is
    // read.
    std::lock_guard lock(mLock);
    if (!isCustomTip(name)) return std::nullopt;
  }
  return kplibfiles::readIcon(getLibPathForFile(getCustomBrushIconNameForUUID(name)));
}

std::shared_ptr<const oZImage> KPBrushTipLib::brushTipImageByName(std::string_view name) const {
  if (const auto number = builtInTipNumber(name)) {
    const auto path = builtInResource(kPatternPrefix, *number);
    return path ? kplibfiles::readRgba(*path) : nullptr;
  }
  {
    std::lock_guard lock(mLock);
    if (!isCustomTip(name)) return nullptr;
  }
  return kplibfiles::readRgba(getLibPathForFile(getCustomBrushNameForUUID(name)));
}

bool KPBrushTipLib::areBrushTipsValid(const std::vector<std::string>& names) const {
  if (names.empty() || names.size() > static_cast<size_t>(kMaxTipsPerBrush)) return false;
  // Each check reads the icon file, stopping at the first name without one. A name given twice
  // counts twice towards the limit.
  return std::all_of(names.begin(), names.end(),
                     [this](const std::string& name) { return brushTipIconByName(name).has_value(); });
}

std::optional<std::string> KPBrushTipLib::processAndAddCustomBrushTip(const plat::graphics::Image& photo) {
  const auto fitted = oZImage::createWithImageWithMaxResolution(photo, static_cast<float>(kCustomTipSide));
  const auto tip = fitted ? prepareCustomBrushTip(*fitted) : nullptr;
  if (!tip) {
    plat::logWarning("KPBrushTipLib: the photo gives no brush tip");
    return std::nullopt;
  }
  return addCustomBrushTip(*tip);
}

std::shared_ptr<oZImage> KPBrushTipLib::prepareCustomBrushTip(const oZImage& fitted) {
  const int width = fitted.width();
  const int height = fitted.height();
  if (width <= 0 || height <= 0 || width > kCustomTipSide || height > kCustomTipSide) return nullptr;
  oZImage blurred;
  blurred.copyImage(fitted);
  // The blurred copy is used only to judge the photo as a whole, so single bright specks count for
  // less; the tip's alpha comes from the sharp pixels of the fitted image.
  blurred.stackBlurImage(5);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  size_t notOpaque = 0;
  int brightest = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* pixel = blurred.pixelArray() + 4 * i;
    if (pixel[3] != 255) ++notOpaque;
    brightest = std::max(brightest, (pixel[0] + pixel[1] + pixel[2]) / 3);
  }
  // A photo of 1600 x 1200 has 1,920,000 pixels, so up to 384,000 of them may be less than opaque
  // before its own alpha is used instead of its brightness.
  const bool essentiallyOpaque = static_cast<double>(notOpaque) / static_cast<double>(count) <= 0.2;
  const double f = brightest;
  auto tip = std::make_shared<oZImage>(kCustomTipSide, kCustomTipSide);
  tip->fillWithColor(oZRGBAColor{{255, 255, 255, 0}});
  tip->setAlpha(0);
  // Centres the photo: 1600 x 1200 gives offsets 0 and 200. The size check above keeps every write
  // inside the square, for odd sizes too: width 1599 starts at column 1 and ends at the last one.
  const int offsetX = kCustomTipSide / 2 - width / 2;
  const int offsetY = kCustomTipSide / 2 - height / 2;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint8_t* from = fitted.getPixelY(column, row);
      uint8_t alpha = from[3];
      if (essentiallyOpaque) {
        const double mean = std::max((from[0] + from[1] + from[2]) / 3.0, 0.0);
        // With f 200, a mean of 50 gives 150 / 200 * 255, cut to 191. A sharp pixel can be
        // brighter than the blurred maximum; min() holds it at alpha 0 instead of a negative
        // value. For f 0 the division is skipped.
        alpha = f == 0 ? 0 : static_cast<uint8_t>(std::trunc((f - std::min(f, mean)) / f * 255));
      }
      uint8_t* to = tip->getPixelY(column + offsetX, row + offsetY);
      to[0] = to[1] = to[2] = 255;
      to[3] = alpha;
    }
  }
  tip->forceDirty();
  tip->forceAlphaDirty();
  return tip;
}

std::optional<std::string> KPBrushTipLib::addCustomBrushTip(const oZImage& tip) {
  // A fresh UUID gives file names no listed tip uses, so both files can be written before the lock
  // is taken.
  const std::string uuid = plat::UUID::random().uuidString();
  const fs::path tipPath = getLibPathForFile(getCustomBrushNameForUUID(uuid));
  const fs::path iconPath = getLibPathForFile(getCustomBrushIconNameForUUID(uuid));
  const auto icon = kplibfiles::fitted(tip, kIconSide);
  // The tip is written before the icon is checked, so a failure can leave one file behind; both
  // are removed, and a file that was never made is no error for fs::remove.
  if (!kplibfiles::writePng(tip, tipPath) || !icon || !kplibfiles::writePng(*icon, iconPath)) {
    std::error_code error;
    fs::remove(tipPath, error);
    fs::remove(iconPath, error);
    plat::logError("KPBrushTipLib: the tip {} could not be written; nothing added", uuid);
    return std::nullopt;
  }
  std::lock_guard lock(mLock);
  // The change is made on a copy, and memory takes it over only after the list file is written, so
  // a failed write leaves both without the new tip.
  std::vector<std::string> names = mCustomBrushes;
  names.push_back(uuid);
  if (!writeList(names)) {
    std::error_code error;
    fs::remove(tipPath, error);
    fs::remove(iconPath, error);
    return std::nullopt;
  }
  mCustomBrushes = std::move(names);
  return uuid;
}

// The index counts custom tips only: 0 here is library index 56. Later custom tips move down by
// one, so library indexes kept elsewhere must be looked up again by name.
void KPBrushTipLib::removeCustomBrushTipAt(int64_t index) {
  std::lock_guard lock(mLock);
  if (index < 0 || index >= static_cast<int64_t>(mCustomBrushes.size())) return;
  std::vector<std::string> names = mCustomBrushes;
  const std::string uuid = names[static_cast<size_t>(index)];
  names.erase(names.begin() + index);
  // If the list cannot be written, the tip stays listed and its files stay too. Deleting them
  // first could leave a listed name without an image.
  if (!writeList(names)) return;
  mCustomBrushes = std::move(names);
  std::error_code error;
  fs::remove(getLibPathForFile(getCustomBrushNameForUUID(uuid)), error);
  fs::remove(getLibPathForFile(getCustomBrushIconNameForUUID(uuid)), error);
}

std::vector<std::string> KPBrushTipLib::getCustomBrushNames() {
  std::vector<std::string> names;
  for (auto& uuid : kplibfiles::readUuidList(getLibPathForFile(kInfoFileName))) {
    if (!fs::is_regular_file(getLibPathForFile(getCustomBrushNameForUUID(uuid)))) {
      plat::logWarning("KPBrushTipLib: custom tip {} has no tip file; left out", uuid);
      continue;
    }
    names.push_back(std::move(uuid));
  }
  return names;
}

// The text must parse as a UUID before it becomes part of a file name, and it goes in with the
// spelling given, so it has to match the one used when the file was written.
std::string KPBrushTipLib::getCustomBrushNameForUUID(std::string_view uuid) {
  return plat::UUID::parse(uuid) ? "customBrush_" + std::string(uuid) + ".png" : std::string();
}

std::string KPBrushTipLib::getCustomBrushIconNameForUUID(std::string_view uuid) {
  return plat::UUID::parse(uuid) ? "customBrushIcon_" + std::string(uuid) + ".png" : std::string();
}

bool KPBrushTipLib::saveInfo() const {
  std::lock_guard lock(mLock);
  return writeList(mCustomBrushes);
}

// Takes no lock itself, because adding and removing call it with mLock held. It gets the names as
// a parameter so that they can store a changed copy before adopting it.
bool KPBrushTipLib::writeList(const std::vector<std::string>& names) {
  checkIfLib(getBrushTipLibPath());
  return kplibfiles::writeUuidList(names, getLibPathForFile(kInfoFileName));
}
