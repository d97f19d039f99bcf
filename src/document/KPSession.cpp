/*
 * Keeps the list of session folders inside one data folder, oldest history first, along with the
 * open session and the one opened last. The disk is the authority: a folder is listed while it
 * holds a history file, and a mark file decides whether it survives pruning. Opening a session
 * lists the folders again, prunes the unmarked ones and records its name for the next start.
 * Because listing and pruning replace the whole list, an index is good only until the next such
 * call, while a name stays valid as long as its folder exists.
 */
#include "document/KPSession.h"

#include <algorithm>
#include <mutex>
#include <tuple>
#include <utility>

#include "core/oZCommon.h"
#include "document/KPSessionPruner.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/Value.h"
#include "platform/imageio/ImageSource.h"

namespace fs = std::filesystem;

namespace {

// Copies are assembled under a hidden name (never listed), then renamed into
// place, so a half-made copy is never taken for a session.
constexpr const char* kDuplicateStagingPrefix = ".duplicating-";

// The sort key of one session: history file time, then folder time, then name.
struct ListedFolder {
  fs::file_time_type historyTime;
  fs::file_time_type folderTime;
  std::string name;
};

// A folder whose times cannot be read, for example because it vanished after it was found, is left
// out instead of being sorted under a made-up time.
std::optional<ListedFolder> listedFolder(const fs::path& folder) {
  std::error_code error;
  const auto historyTime = fs::last_write_time(folder / KPSession::kHistoryFileName, error);
  if (error) return std::nullopt;
  const auto folderTime = fs::last_write_time(folder, error);
  if (error) return std::nullopt;
  return ListedFolder{historyTime, folderTime, folder.filename().string()};
}

// Keeps `dataFolder_ / name` a direct child of the data folder. The dot rule refuses ".." and the
// hidden staging copies. The slash rule matters doubly, since joining a path with an absolute one
// drops the left side.
bool isPlainFolderName(const std::string& name) {
  return !name.empty() && !name.starts_with('.') && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Removes a whole tree or a single file. A missing path is no error, and a failed removal goes
// unreported, so callers that care must look at the disk again.
void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The whole of `from` copied to `staging`, then renamed to `to`; on failure
// nothing is left of the copy.
bool copyFolderInto(const fs::path& from, const fs::path& to, const fs::path& staging) {
  removeQuietly(staging);
  std::error_code error;
  if (plat::FileUtils::copy(from, staging)) {
    // Both paths lie in the data folder, so the finished copy appears under its real name in one
    // step.
    fs::rename(staging, to, error);
    if (!error) return true;
    plat::logError("Could not rename {}: {}", staging.string(), error.message());
  }
  removeQuietly(staging);
  return false;
}

// A copy cut short by a crash is never listed, so nothing else would ever
// delete it.
void removeUnfinishedCopies(const fs::path& dataFolder) {
  std::error_code error;
  // Collected first and deleted afterwards, so that the folder does not change while it is being
  // walked. If it cannot be opened, the loop simply runs zero times.
  std::vector<fs::path> leftovers;
  for (const auto& entry : fs::directory_iterator(dataFolder, error))
    if (entry.path().filename().string().starts_with(kDuplicateStagingPrefix))
      leftovers.push_back(entry.path());
  for (const fs::path& leftover : leftovers) removeQuietly(leftover);
}

}  // namespace

// The library folder is asked for on every call. When it has changed, the same object is reopened
// on the new one, so references already handed out stay valid but show other sessions.
KPSession& KPSession::getSession() {
  static KPSession store(oZCommon::getLibraryFolder(false));
  if (auto folder = oZCommon::getLibraryFolder(false); folder != store.dataFolder_)
    store.open(std::move(folder));
  return store;
}

KPSession::KPSession(fs::path dataFolder) {
  open(std::move(dataFolder));
}

// The order matters. Interrupted runs and half-made copies are settled before the folders are
// listed, pruning needs that list, and the last session is read at the end so that it is checked
// against what survived. The current session is cleared first, so none is spared from pruning for
// being open.
void KPSession::open(fs::path dataFolder) {
  dataFolder_ = std::move(dataFolder);
  numberOfSessions_ = 0;
  mSessionIds.clear();
  currentSessionID_.reset();
  lastSession_.reset();
  KPSessionPruner::recoverInterruptedRuns(dataFolder_);
  removeUnfinishedCopies(dataFolder_);
  refreshSessionsOrder();
  pruneUnmarkedSessions();
  deserialize();
}

// Checks only the form of the name; the folder may not exist.
std::optional<fs::path> KPSession::folderForSession(const std::string& name) const {
  if (!isPlainFolderName(name)) return std::nullopt;
  return dataFolder_ / name;
}

// The folder itself must be a real directory, since symlink_status does not follow a link. The
// history file is checked with status, which does, so a link to a file is accepted there but a
// directory is not.
bool KPSession::isSessionFolder(const fs::path& folder) {
  if (folder.filename().string().starts_with('.')) return false;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return false;
  const auto history = fs::status(folder / kHistoryFileName, error);
  return fs::exists(history) && !fs::is_directory(history);
}

std::optional<std::string> KPSession::getSessionAtIndex(int32_t index) const {
  if (index < 0 || index >= numberOfSessions_) return std::nullopt;
  return mSessionIds[static_cast<size_t>(index)];
}

// Gives -1 for a name that is not listed, which setCurrentSession takes as a request to close the
// session.
int32_t KPSession::getSessionIndex(const std::string& name) const {
  const auto found = std::find(mSessionIds.begin(), mSessionIds.end(), name);
  return found == mSessionIds.end() ? -1 : static_cast<int32_t>(found - mSessionIds.begin());
}

std::string KPSession::createNewSession(std::error_code* failure) {
  std::string name = plat::UUID::random().uuidString();
  // On failure the list and the current session stay as they were, and the empty name tells the
  // caller.
  if (const std::error_code error = oZCommon::createFolder(dataFolder_ / name)) {
    if (failure) *failure = error;
    return "";
  }
  // Listed by hand because setCurrentSession finds the name by index. That call then lists from
  // disk, where only folders with a history file count, so callers should hold on to the returned
  // name and not to a position.
  mSessionIds.push_back(name);
  numberOfSessions_ = static_cast<int32_t>(mSessionIds.size());
  setCurrentSession(numberOfSessions_ - 1);
  return name;
}

std::optional<std::string> KPSession::createDuplicate(const std::string& source) {
  const int32_t sourceIndex = getSessionIndex(source);
  const auto from = folderForSession(source);
  if (sourceIndex < 0 || !from) {
    plat::logError("Cannot duplicate {}: not a listed session", source);
    return std::nullopt;
  }
  // The whole folder is copied, mark file included, so the copy of a marked session is itself kept
  // by pruning, and that of an unmarked one is not.
  std::string name = plat::UUID::random().uuidString();
  if (!copyFolderInto(*from, dataFolder_ / name, dataFolder_ / (kDuplicateStagingPrefix + name))) {
    plat::logError("Could not duplicate session {}", source);
    return std::nullopt;
  }
  // The copy takes the source's place and pushes it up by one: a source at 2 ends at 3 with the
  // copy at 2. The next listing sorts by file times again. The open session is held by name, so
  // the shift does not affect it.
  mSessionIds.insert(mSessionIds.begin() + sourceIndex, name);
  numberOfSessions_ = static_cast<int32_t>(mSessionIds.size());
  return name;
}

void KPSession::setCurrentSession(int32_t index) {
  // With three sessions, index 3 is ignored and the open session stays, whereas -1 closes it.
  if (index >= numberOfSessions_) return;
  if (index < 0) {
    unsetSession();
    return;
  }
  // A copy, not a reference: the listing below replaces the vector this element lives in.
  const std::string name = mSessionIds[static_cast<size_t>(index)];
  oZCommon::setSessionFolder(name);
  // Must be set before pruning, which spares the open session by this name. The session left
  // behind has no such protection and is deleted here if it was never marked.
  currentSessionID_ = name;
  refreshSessionsOrder();
  pruneUnmarkedSessions();
  lastSession_ = currentSessionID_;
  serialize();
}

// The last session and its file are left alone, so the next start can still find the session that
// was just closed.
void KPSession::unsetSession() {
  currentSessionID_.reset();
  oZCommon::setSessionFolder("");
}

// Names that are not plain folder names are skipped. The list is then read from disk, so a session
// whose folder could not be removed can still appear.
void KPSession::deleteSessions(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (const auto folder = folderForSession(name)) removeQuietly(*folder);
  }
  refreshSessionsOrder();
}

void KPSession::refreshSessionsOrder() {
  retriveSessionsInFolder(dataFolder_);
}

void KPSession::retriveSessionsInFolder(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder that cannot be read leaves the previous list in place instead of emptying it.
  if (error) {
    plat::logWarning("Cannot list sessions in {}: {}", folder.string(), error.message());
    return;
  }
  std::vector<ListedFolder> found;
  for (const auto& entry : entries) {
    if (!isSessionFolder(entry.path())) continue;
    if (auto listed = listedFolder(entry.path())) found.push_back(std::move(*listed));
  }
  // Names break exact ties, so the order never depends on the directory's.
  std::sort(found.begin(), found.end(), [](const ListedFolder& a, const ListedFolder& b) {
    // Oldest first, so the session with the newest history file ends up last.
    return std::tie(a.historyTime, a.folderTime, a.name) < std::tie(b.historyTime, b.folderTime, b.name);
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& listed : found) names.push_back(std::move(listed.name));
  setSessions(std::move(names));
}

void KPSession::markSession(const std::string& name) {
  const auto folder = folderForSession(name);
  if (!folder || !plat::FileUtils::isDirectory(*folder)) return;
  // The presence of the file is the whole mark; its content is empty and never read here. Marking
  // again is therefore a no-op.
  if (plat::FileUtils::exists(*folder / kMarkFileName)) return;
  // An unmarked session is pruned at the next start, so this must not fail unseen.
  if (!plat::AtomicFile::write(*folder / kMarkFileName, std::string_view{}))
    plat::logError("Session {} could not be marked as kept; it may be removed at the next start", name);
}

void KPSession::markCurrentSession() {
  if (currentSessionID_) markSession(*currentSessionID_);
}

bool KPSession::isSessionMarked(const std::string& name) const {
  const auto folder = folderForSession(name);
  return folder && plat::FileUtils::exists(*folder / kMarkFileName);
}

// Goes through the listed sessions only, so a folder without a history file is not touched. An
// unmarked session leaves the list even if its folder could not be removed, until the next listing
// finds it again.
void KPSession::pruneUnmarkedSessions() {
  std::vector<std::string> kept;
  for (const std::string& name : mSessionIds) {
    // The session just opened is never deleted under the editor.
    if (isSessionMarked(name) || name == currentSessionID_) {
      kept.push_back(name);
    } else if (const auto folder = folderForSession(name)) {
      removeQuietly(*folder);
    }
  }
  setSessions(std::move(kept));
}

std::optional<plat::graphics::Image> KPSession::snapshotForSession(const std::string& name) const {
  const auto folder = folderForSession(name);
  return folder ? snapshotInFolder(*folder) : std::nullopt;
}

// Nothing is returned both for a missing snapshot and for one that cannot be decoded, so callers
// cannot tell the two apart.
std::optional<plat::graphics::Image> KPSession::snapshotInFolder(const fs::path& folder) {
  if (!plat::FileUtils::isRegularFile(folder / kSnapshotFileName)) return std::nullopt;
  const auto source = plat::imageio::ImageSource::createWithFile(folder / kSnapshotFileName);
  return source ? source->createImage() : std::nullopt;
}

void KPSession::serialize() const {
  const fs::path path = dataFolder_ / kSessionsInfoFileName;
  // Without an open session the file is removed, so that a later start does not find an outdated
  // name.
  if (!currentSessionID_) {
    std::error_code ignored;
    fs::remove(path, ignored);
    return;
  }
  const plat::Value info = plat::Value::dictionary({{kLastSessionKey, *currentSessionID_}});
  if (!plat::PropertyList::write(info, path)) plat::logError("Could not write {}", path.string());
}

void KPSession::deserialize() {
  lastSession_.reset();
  const auto info = plat::PropertyList::read(dataFolder_ / kSessionsInfoFileName);
  if (!info || !info->isDictionary()) return;
  const plat::Value* last = info->find(kLastSessionKey);
  if (!last || !last->isString()) return;
  // The name is accepted only while its session is listed, so the list must be filled before this
  // runs. One that was deleted or pruned leaves no last session.
  if (getSessionIndex(last->asString()) >= 0) lastSession_ = last->asString();
}

// getSessionAtIndex checks against the count and then indexes the vector unchecked, so the two
// must change together.
void KPSession::setSessions(std::vector<std::string> names) {
  mSessionIds = std::move(names);
  numberOfSessions_ = static_cast<int32_t>(mSessionIds.size());
}
