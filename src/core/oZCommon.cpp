/*
 * Answers process-wide questions: where files live, what the device can handle, how large the
 * screen is and whether the network is reachable. Library paths are built from a session name and
 * an optional redirect folder kept behind one mutex, and folders are created as paths are asked
 * for. Device limits come from the model identifier through a prefix table, while screen answers
 * come from the key window on the main thread and from the device profile elsewhere. Replaceable
 * callbacks sit behind a second mutex and are copied out before being called.
 */
#include "core/oZCommon.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <regex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/oZSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Reachability.h"
#include "platform/gpu/Device.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/ui/Application.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// An empty sessionFolder means no session is current, and an empty redirectFolder means no
// redirect. The mutex is not recursive, so no function may call another that locks it while
// holding it.
struct ProcessPaths {
  std::mutex mutex;
  std::string sessionFolder;
  fs::path redirectFolder;
};

ProcessPaths& processPaths() {
  // Built on first use, so it is ready even for calls made while other globals are still being
  // initialised.
  static ProcessPaths paths;
  return paths;
}

// Empty callbacks select the built-in behaviour: the GPU device check and a log line instead of an
// alert. A folderFault without an error means folders are made normally.
struct Hooks {
  std::mutex mutex;
  std::function<bool()> gpuKernelQuery;
  oZCommon::AlertPresenter alertPresenter;
  std::error_code folderFault;
};

Hooks& hooks() {
  static Hooks instance;
  return instance;
}

// Model rows are matched by prefix, first match wins.
struct ModelRow {
  // The views point at string literals, which outlive the table; a temporary string must not be
  // put here.
  std::vector<std::string_view> prefixes;
  int previewResolution;
  int maxImageDim;
};

const std::vector<ModelRow>& modelTable() {
  // Specific rows must stay above the bare "iPad" and "iPhone" rows, which would otherwise catch
  // everything. The comma ends the major number: "iPad13,4" does not match "iPad1," and falls
  // through to "iPad" with 1024 and 4096.
  static const std::vector<ModelRow> rows = {
      {{"iPhone1,"}, 480, 2048},
      {{"iPhone2,"}, 480, 2048},
      {{"iPhone3,"}, 480, 2592},
      {{"iPhone4,"}, 720, 3264},
      {{"iPhone5,"}, 1024, 3264},
      {{"iPod1,", "iPod2,", "iPod3,"}, 480, 2048},
      {{"iPod4,"}, 720, 2048},
      {{"iPod5,"}, 1024, 3264},
      {{"iPad1,"}, 1024, 2048},
      {{"iPad2,", "iPad3,"}, 1024, 4096},
      {{"iPhone6,", "iPhone7,"}, 1024, 3264},
      {{"iPhone8,"}, 1024, 4000},
      {{"iPad"}, 1024, 4096},
      {{"iPhone"}, 1024, 3264},
  };
  return rows;
}

constexpr int kSimulatorPreview = 1024;
constexpr int kSimulatorMaxImageDim = 4096;
constexpr int kUnknownModelPreview = 1024;
constexpr int kUnknownModelMaxImageDim = 2048;

bool isSimulator(const std::string& model) {
  return model == "i386" || model == "x86_64";
}

bool startsWithAny(const std::string& text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

const ModelRow* matchingRow(const std::string& model) {
  for (const ModelRow& row : modelTable()) {
    for (std::string_view prefix : row.prefixes) {
      if (model.starts_with(prefix)) return &row;
    }
  }
  // Reached for families without a catch-all row, such as an "iPod7,1"; callers then use the
  // unknown-model constants.
  return nullptr;
}

// Major and minor model numbers of "<family><major>,<minor>"; nothing when
// the identifier is of another family or does not parse.
std::optional<std::pair<int, int>> modelNumbers(const std::string& model, std::string_view family) {
  if (!model.starts_with(family)) return std::nullopt;
  const std::string format = std::string(family) + "%d,%d";
  int major = 0;
  int minor = 0;
  // Both numbers must be read: "iPhone10,3" gives 10 and 3, while a bare "iPhone" gives nothing.
  // The family becomes part of the format string, so it must not contain a percent sign.
  if (std::sscanf(model.c_str(), format.c_str(), &major, &minor) != 2) return std::nullopt;
  return std::pair{major, minor};
}

// Compares the hardware number, which differs from the name on the box: an iPhone 6s reports
// iPhone8,1, so isiPhone6sOrAbove asks for majors above 7. Other device families answer false.
bool phoneMajorAbove(int threshold) {
  const auto numbers = modelNumbers(oZCommon::currentModelName(), "iPhone");
  return numbers && numbers->first > threshold;
}

plat::DeviceProfile profile() {
  return plat::DeviceProfile::current();
}

// What the interface is shown on. Windows belong to the main thread, so only
// there is the key window asked; elsewhere, and before a window exists, the
// device profile (which the first screen is made from) answers.
struct ScreenFacts {
  plat::Size size;
  double scale = 1;
  plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone;
  bool portrait = true;
  double rootViewWidth = 0;
};

ScreenFacts profileScreenFacts() {
  const plat::DeviceProfile device = profile();
  const plat::Size size{device.screenWidth, device.screenHeight};
  // Without a window, orientation is judged from the shape, a square counting as portrait, and the
  // screen width stands in for the root view's.
  return {size, device.screenScale, device.idiom, size.height >= size.width, size.width};
}

std::shared_ptr<plat::ui::Window> keyWindowOnMainThread() {
  // The null result sends mainScreenFacts to the device profile, so screen questions can be asked
  // from any thread.
  if (!plat::DispatchQueue::main().isCurrent()) return nullptr;
  return plat::ui::Application::shared().keyWindow();
}

ScreenFacts mainScreenFacts() {
  const auto window = keyWindowOnMainThread();
  if (!window) return profileScreenFacts();
  const plat::ui::Screen& screen = window->screen();
  ScreenFacts facts{screen.bounds().size, screen.scale(), screen.idiom(),
                    screen.orientation() == plat::ui::InterfaceOrientation::Portrait,
                    window->bounds().width()};
  const auto root = window->rootViewController();
  // Until the root view is loaded, the window's width set above stands in for it.
  if (root && root->isViewLoaded()) facts.rootViewWidth = root->view()->bounds().width();
  return facts;
}

bool gpuRunsImageKernels() {
  // Copied under the lock and called outside it, so the query may itself use functions that take
  // the hooks mutex.
  std::function<bool()> query;
  {
    std::lock_guard lock(hooks().mutex);
    query = hooks().gpuKernelQuery;
  }
  if (query) return query();
  // The image kernels are part of the GPU layer, so a device runs them all.
  return plat::gpu::Device::systemDefault() != nullptr;
}

// Entries below `folder` (depth first, parents before their contents) whose
// relative path contains a match; links are listed, never entered.
std::vector<fs::path> matchingEntries(const std::string& pattern, const fs::path& folder) {
  std::regex expression;
  try {
    // The pattern is searched for, not matched as a whole, so "mask" also finds "masks/a.png"
    // through its folder name; anchors are needed for an exact match.
    expression = std::regex(pattern);
  } catch (const std::regex_error& error) {
    plat::logError("Invalid file pattern \"{}\": {}", pattern, error.what());
    // A bad pattern yields no entries, so the callers remove or move nothing.
    return {};
  }
  std::vector<fs::path> matches;
  // The matches are gathered in full before returning, so callers can change the tree without
  // disturbing the walk.
  for (const fs::path& entry :
       plat::FileUtils::contentsOfDirectory(folder, plat::FileUtils::Depth::Recursive)) {
    const fs::path relative = entry.lexically_relative(folder);
    if (std::regex_search(relative.string(), expression)) matches.push_back(relative);
  }
  return matches;
}

}  // namespace

std::error_code oZCommon::createFolder(const fs::path& folder) {
  std::error_code error;
  // An existing folder succeeds at once, even with a test fault set.
  if (fs::is_directory(folder, error)) return {};
  {
    std::lock_guard lock(hooks().mutex);
    // Assigning the fault also resets whatever the directory check left in error; otherwise a
    // folder that is merely absent could look like a failure and not be made.
    error = hooks().folderFault;
  }
  if (!error) fs::create_directories(folder, error);
  // The reason is logged here because getLibraryFolder ignores the returned code.
  if (error) plat::logError("The folder {} cannot be made: {}", folder.string(), error.message());
  return error;
}

void oZCommon::setFolderFaultForTesting(std::error_code fault) {
  std::lock_guard lock(hooks().mutex);
  hooks().folderFault = fault;
}

// Creates the folders as a side effect of asking. The path is returned even if that failed, so the
// failure then shows up when the file is opened or written.
fs::path oZCommon::getLibraryFolder(bool forSession) {
  fs::path folder = plat::Paths::libraryDirectory() / kDataFolderName;
  createFolder(folder);
  const std::string session = sessionFolder();
  // Without a current session, a session path is the data folder itself.
  if (forSession && !session.empty()) {
    folder /= session;
    createFolder(folder);
  }
  return folder;
}

fs::path oZCommon::getLibraryPathForFileForSession(std::string_view name, bool forSession) {
  {
    ProcessPaths& paths = processPaths();
    std::lock_guard lock(paths.mutex);
    if (!paths.redirectFolder.empty()) return paths.redirectFolder / name;
  }
  return getLibraryFolder(forSession) / name;
}

void oZCommon::setRedirectDir(const fs::path& folder) {
  ProcessPaths& paths = processPaths();
  std::lock_guard lock(paths.mutex);
  paths.redirectFolder = folder;
}

void oZCommon::setSessionFolder(const std::string& name) {
  ProcessPaths& paths = processPaths();
  std::lock_guard lock(paths.mutex);
  paths.sessionFolder = name;
}

std::string oZCommon::sessionFolder() {
  ProcessPaths& paths = processPaths();
  std::lock_guard lock(paths.mutex);
  return paths.sessionFolder;
}

oZCommon::FileHandle oZCommon::getNonSyncFileIsReadOnlyForSession(std::string_view name, bool readOnly,
                                                                  bool forSession) {
  const fs::path path = getLibraryPathForFileForSession(name, forSession);
  // Writing mode empties an existing file on opening. fopen returns null on failure, for instance
  // when a file to be read is missing, so the handle has to be checked before use.
  return FileHandle(std::fopen(path.c_str(), readOnly ? "rb" : "wb"));
}

fs::path oZCommon::getDocFolder() {
  return plat::Paths::documentsDirectory();
}

fs::path oZCommon::getDocPathForFile(std::string_view name) {
  return getDocFolder() / name;
}

fs::path oZCommon::getTmpPathForFile(std::string_view name) {
  return plat::Paths::temporaryDirectory() / name;
}

std::optional<fs::path> oZCommon::getSharedLocationPath(std::string_view groupIdentifier) {
  // Only the one known group has a container; another identifier, or a container folder that does
  // not exist, gives nothing.
  if (groupIdentifier != plat::Paths::kGroupContainerName) return std::nullopt;
  fs::path folder = plat::Paths::groupContainerDirectory();
  if (!plat::FileUtils::isDirectory(folder)) return std::nullopt;
  return folder;
}

void oZCommon::removeFilesInPath(const std::string& pattern, const fs::path& folder) {
  for (const fs::path& relative : matchingEntries(pattern, folder)) {
    std::error_code ignored;
    // Parents are listed before their contents, so a match may already have gone with its folder.
    // remove_all does not treat a missing path as an error.
    fs::remove_all(folder / relative, ignored);
  }
}

void oZCommon::moveFilesFromPathToPath(const std::string& pattern, const fs::path& source,
                                       const fs::path& target) {
  for (const fs::path& relative : matchingEntries(pattern, source)) {
    const fs::path from = source / relative;
    std::error_code error;
    // An entry inside a folder moved before it is gone already.
    if (!fs::exists(fs::symlink_status(from, error))) continue;
    plat::FileUtils::move(from, target / relative);
  }
}

std::string oZCommon::currentModelName() {
  return profile().modelIdentifier;
}

int oZCommon::getPreviewResolution() {
  const std::string model = currentModelName();
  // Simulator identifiers match no row. Without this test they would get the unknown-model values,
  // which for getMaxSupportedImageDim means 2048 instead of 4096.
  if (isSimulator(model)) return kSimulatorPreview;
  const ModelRow* row = matchingRow(model);
  return row ? row->previewResolution : kUnknownModelPreview;
}

int oZCommon::getMaxSupportedGPUDim() {
  return oZSettings::getSettings().useHighResolutionImport() ? 6000 : 4096;
}

int oZCommon::getMaxSupportedMaskDim() {
  // Both mask limits lie below the smaller GPU limit of 4096, so with these numbers the mask limit
  // decides.
  return std::min(getMaxSupportedGPUDim(), isiPhone4OrBelow() ? 1600 : 3264);
}

int oZCommon::getMaxSupportedImageDim() {
  const std::string model = currentModelName();
  if (isSimulator(model)) return kSimulatorMaxImageDim;
  const ModelRow* row = matchingRow(model);
  return row ? row->maxImageDim : kUnknownModelMaxImageDim;
}

bool oZCommon::isiPhone4OrBelow() {
  return startsWithAny(currentModelName(), {"iPhone3,", "iPod3,", "iPod4,"});
}

bool oZCommon::isiPhone5OrBelow() {
  return startsWithAny(currentModelName(), {"iPhone3,", "iPod3,", "iPod4,", "iPhone4,", "iPhone5", "iPod5"});
}

bool oZCommon::isiPhone6sOrAbove() {
  return phoneMajorAbove(7);
}

bool oZCommon::isiPhone7OrAbove() {
  return phoneMajorAbove(8);
}

bool oZCommon::isiPhone8OrAbove() {
  return phoneMajorAbove(9);
}

bool oZCommon::isiPhoneHas3GBOrMore() {
  const auto numbers = modelNumbers(currentModelName(), "iPhone");
  if (!numbers) return false;
  const auto [major, minor] = *numbers;
  if (major >= 12) return true;
  if (major == 10) return minor == 2 || minor == 3 || minor == 5 || minor == 6;
  if (major == 9) return minor == 2 || minor == 4;
  return false;
}

bool oZCommon::isiPadProOrAbove() {
  const auto numbers = modelNumbers(currentModelName(), "iPad");
  // Only the major number counts: iPad5,3 answers false and iPad6,7 true.
  return numbers && numbers->first > 5;
}

bool oZCommon::isInterfaceiPhone() {
  return mainScreenFacts().idiom == plat::InterfaceIdiom::Phone;
}

bool oZCommon::isRetinaDisplay() {
  // Halfway between scale 1 and scale 2, which avoids comparing floating-point values for
  // equality.
  return mainScreenFacts().scale > 1.5;
}

double oZCommon::getScreenScale() {
  return mainScreenFacts().scale;
}

plat::Size oZCommon::getScreenSize() {
  return mainScreenFacts().size;
}

bool oZCommon::isiPhone5SOrBelow() {
  return getScreenSize().height <= 568;
}

bool oZCommon::isFourInchScreen() {
  // Only a lower bound: a height of 568 passes, and so does anything taller.
  return getScreenSize().height > 480;
}

bool oZCommon::isPlusSize() {
  // Width alone decides, so an iPad 768 points wide answers true as well.
  return getScreenSize().width > 375;
}

bool oZCommon::isUserInterfaceOrientationPortrait() {
  return mainScreenFacts().portrait;
}

int oZCommon::getiPhoneWidth() {
  const ScreenFacts facts = mainScreenFacts();
  double width = facts.rootViewWidth;
  // Off the phone the width is capped at that of a 375-point phone: a root view 768 wide gives
  // 375, one 320 wide stays 320.
  if (facts.idiom != plat::InterfaceIdiom::Phone) width = std::min(width, 375.0);
  return static_cast<int>(width);
}

bool oZCommon::isSlowProcessor() {
  return isiPhone4OrBelow() || !isRetinaDisplay();
}

bool oZCommon::isFastBlurSupported() {
  // Tested before the query, so a query set through setGPUKernelSupportQuery cannot turn fast blur
  // on for this model.
  if (currentModelName().find("x86_64") != std::string::npos) return false;
  return gpuRunsImageKernels();
}

void oZCommon::setGPUKernelSupportQuery(std::function<bool()> query) {
  std::lock_guard lock(hooks().mutex);
  hooks().gpuKernelQuery = std::move(query);
}

bool oZCommon::isNetworkAvailableSilent() {
  return plat::Reachability::shared().isReachable();
}

bool oZCommon::isNetworkAvailableWithMessage(bool showAlert) {
  if (isNetworkAvailableSilent()) return true;
  if (!showAlert) return false;
  // The presenter is copied out and run without the lock, so an alert may itself replace the
  // presenter. Showing it does not change the answer, which is still false.
  AlertPresenter presenter;
  {
    std::lock_guard lock(hooks().mutex);
    presenter = hooks().alertPresenter;
  }
  const std::string title = "No Internet Connection";
  const std::string message = "Please check your networking configuration.";
  if (presenter) {
    presenter(title, message, "Okay");
  } else {
    plat::logWarning("{}: {}", title, message);
  }
  return false;
}

void oZCommon::setAlertPresenter(AlertPresenter presenter) {
  std::lock_guard lock(hooks().mutex);
  hooks().alertPresenter = std::move(presenter);
}

std::string oZCommon::getAppVersionString() {
  return plat::Bundle::shortVersionString();
}

std::string oZCommon::getAppVersionBuildString() {
  // Version 2.1 with build 345 reads "2.1 (345)". oZAppData::loadMetadata passes this text on for
  // the software entry.
  return plat::Bundle::shortVersionString() + " (" + plat::Bundle::bundleVersion() + ")";
}

namespace {

// -1 asks the encoder; 0 and 1 are a test's answer.
std::atomic<int> heicWritingOverride{-1};

}  // namespace

bool oZIsHEICWritingSupported() {
  const int forced = heicWritingOverride.load();
  // The encoder is asked on each call without an override, and not at all with one.
  return forced < 0 ? plat::imageio::ImageDestination::canWriteHeic() : forced == 1;
}

void oZSetHEICWritingSupportedForTesting(std::optional<bool> supported) {
  // An empty optional restores -1 and with it the encoder's own answer, so a test can undo its
  // override.
  heicWritingOverride = supported ? (*supported ? 1 : 0) : -1;
}
