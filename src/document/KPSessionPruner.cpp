#include "document/KPSessionPruner.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "document/KPHistoryStepFiles.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingPrefix = ".pruning-";
constexpr const char* kAsidePrefix = ".pruned-";

using Layers = std::vector<std::shared_ptr<KPLayer>>;

// One pruning of one session folder: the copy is assembled in `staging_`
// beside it, then the two folders trade places.
class PruneRun {
 public:
  PruneRun(fs::path dataFolder, const std::string& name, const KPSessionPruner::FaultInjector& injectFault)
      : folder_(dataFolder / name),
        staging_(dataFolder / (kStagingPrefix + name)),
        aside_(dataFolder / (kAsidePrefix + name)),
        injectFault_(injectFault) {}

  bool run(const Layers& layers) {
    const bool done = prepareStaging() && copyStack(layers) && copyLayerFiles(layers) && copyKeptFiles() &&
                      writeMarkAndHistory() && keepFolderTime() && swapIn();
    // After a swap the old contents sit under the staging or the aside name;
    // otherwise the staging name holds the unfinished copy.
    removeQuietly(staging_);
    if (!keepAside_) removeQuietly(aside_);
    return done;
  }

 private:
  // False when the change is to fail (tests), with a log line.
  bool allowed(std::string_view change) const {
    if (!injectFault_ || !injectFault_(change)) return true;
    plat::logWarning("Pruning: injected failure at {}", change);
    return false;
  }

  bool failed(std::string_view what, const std::error_code& error) const {
    plat::logError("Pruning {}: {} failed: {}", folder_.string(), what, error.message());
    return false;
  }

  static void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }

  bool prepareStaging() {
    if (!allowed("prepare")) return false;
    std::error_code error;
    fs::remove_all(staging_, error);
    if (!error) fs::remove_all(aside_, error);
    if (!error) fs::create_directory(staging_, error);
    return !error || failed("preparing " + staging_.string(), error);
  }

  // A missing source is no failure: the pruned session lacks it as well.
  bool copyIfPresent(const fs::path& from, const std::string& toName) {
    std::error_code error;
    if (!fs::exists(from, error)) return true;
    if (!allowed("copy " + toName)) return false;
    return plat::FileUtils::copyFile(from, staging_ / toName, error) ||
           failed("copying " + from.filename().string(), error);
  }

  // An empty stack is stored as no stack at all.
  bool copyStack(const Layers& layers) {
    if (layers.empty()) return true;
    return copyIfPresent(folder_ / KPLayerStack::kStackFileName, KPLayerStack::kStackFileName) &&
           copyIfPresent(folder_ / KPLayerStack::kStackInfoFileName, KPLayerStack::kStackInfoFileName);
  }

  // Each layer's current image and mask become its version 0.
  bool copyLayerFiles(const Layers& layers) {
    for (const auto& layer : layers) {
      const auto image = layer->getImagePathForReadInFolder(folder_);
      const auto mask = layer->getMaskPathForReadInFolder(folder_);
      const bool copied = copyIfPresent(folder_ / layer->attributesFileName(), layer->attributesFileName()) &&
                          (!image || copyIfPresent(*image, layer->imageFileName(0))) &&
                          (!mask || copyIfPresent(*mask, layer->maskFileName(0)));
      if (!copied) return false;
    }
    return true;
  }

  bool copyKeptFiles() {
    return copyIfPresent(folder_ / KPSession::kSnapshotFileName, KPSession::kSnapshotFileName) &&
           copyIfPresent(folder_ / KPIDManager::kFileName, KPIDManager::kFileName) && copyDamagedStacks();
  }

  // Kept for mending until the session itself is deleted.
  bool copyDamagedStacks() {
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(KPLayerStack::kDamagedStackFileName)) names.push_back(name);
    }
    if (error) return failed("listing the damaged layer stacks", error);
    return std::all_of(names.begin(), names.end(),
                       [this](const std::string& name) { return copyIfPresent(folder_ / name, name); });
  }

  // The empty history keeps the old one's time, which orders the list.
  bool writeMarkAndHistory() {
    std::error_code error;
    const auto historyTime = fs::last_write_time(folder_ / KPSession::kHistoryFileName, error);
    if (error) return failed("reading the history file's time", error);
    const fs::path history = staging_ / KPSession::kHistoryFileName;
    if (!allowed("mark") || !plat::AtomicFile::write(staging_ / KPSession::kMarkFileName, std::string_view{}))
      return false;
    if (!allowed("history") || !plat::AtomicFile::write(history, std::string_view{})) return false;
    if (!allowed("history time")) return false;
    fs::last_write_time(history, historyTime, error);
    return !error || failed("dating the history file", error);
  }

  // Last change inside the copy, so nothing moves the time again; it breaks
  // ties in the list order.
  bool keepFolderTime() {
    std::error_code error;
    const auto folderTime = fs::last_write_time(folder_, error);
    if (error) return failed("reading the folder's time", error);
    if (!allowed("folder time")) return false;
    fs::last_write_time(staging_, folderTime, error);
    return !error || failed("dating the folder", error);
  }

  bool swapIn() {
    if (allowed("exchange")) {
      if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, folder_.c_str(), RENAME_EXCHANGE) == 0)
        return true;
      const int code = errno;
      // File systems without the exchange take the two-rename path below.
      if (code != EINVAL && code != ENOSYS && code != ENOTSUP)
        return failed("swapping the folders", std::error_code(code, std::generic_category()));
    }
    return swapByTwoRenames();
  }

  // The session is briefly absent between the renames; a failed second
  // rename puts it back.
  bool swapByTwoRenames() {
    std::error_code error;
    if (!allowed("rename aside")) return false;
    fs::rename(folder_, aside_, error);
    if (error) return failed("moving the session aside", error);
    if (allowed("rename in")) {
      fs::rename(staging_, folder_, error);
      if (!error) return true;
    }
    std::error_code restore;
    fs::rename(aside_, folder_, restore);
    if (restore) {
      keepAside_ = true;
      plat::logError("Pruning: the session was left at {}: {}", aside_.string(), restore.message());
    }
    return error ? failed("moving the pruned copy in", error) : false;
  }

  const fs::path folder_;
  const fs::path staging_;
  const fs::path aside_;
  const KPSessionPruner::FaultInjector& injectFault_;
  // Set when the original could not be put back: it must survive.
  bool keepAside_ = false;
};

}  // namespace

bool KPSessionPruner::pruneSession(const std::string& name) {
  return pruneSessionOfStore(name, KPSession::getSession());
}

bool KPSessionPruner::pruneSessionOfStore(const std::string& name, const KPSession& store,
                                          const FaultInjector& injectFault) {
  if (!plat::RunLoop::main().isCurrentThread()) {
    plat::logError("Pruning {} refused: only the main thread may prune", name);
    return false;
  }
  if (store.getCurrentSession() == name) return false;
  const auto folder = store.folderForSession(name);
  if (!folder || !KPSession::isSessionFolder(*folder)) {
    plat::logError("Pruning: {} is no session", name);
    return false;
  }
  // Version files a crash left hidden are the newest ones, and an undo or
  // redo cut short decides which stack the folder holds; the copy must find
  // the files as the session, once opened, would have them.
  KPLayer::unhideDataInFolder(*folder);
  KPHistoryStepFiles::finishInterrupted(*folder);
  // Files of layers that could not be read would be lost with the rest.
  const auto layers = KPLayerStack::readLayersInFolder(*folder);
  if (!layers) return false;
  return PruneRun(store.dataFolder(), name, injectFault).run(*layers);
}

void KPSessionPruner::recoverInterruptedRuns(const fs::path& dataFolder) {
  std::error_code error;
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kStagingPrefix) || name.starts_with(kAsidePrefix)) leftovers.push_back(entry.path());
  }
  for (const fs::path& leftover : leftovers) {
    const std::string name = leftover.filename().string();
    if (name.starts_with(kAsidePrefix)) {
      const fs::path session = dataFolder / name.substr(std::char_traits<char>::length(kAsidePrefix));
      std::error_code restore;
      if (!fs::exists(fs::symlink_status(session, restore))) {
        fs::rename(leftover, session, restore);
        if (!restore) {
          plat::logWarning("Pruning: restored {} left aside by an interrupted run", session.string());
          continue;
        }
        plat::logError("Pruning: cannot restore {}: {}", session.string(), restore.message());
        continue;  // the only copy stays where it is
      }
    }
    std::error_code ignored;
    fs::remove_all(leftover, ignored);
  }
}
