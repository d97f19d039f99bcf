// The editor state's own small stores and the hand-offs around a project.

#include <atomic>
#include <filesystem>
#include <string>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPActionHistory.h"
#include "document/KPLayerStack.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImage.h"
#include "io/export/oZMetadata.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/LinkOpener.h"

namespace fs = std::filesystem;

namespace {

// These strings are the keys in the stored file, shared by serializeAppData and
// deserializeAppData. Renaming one makes readFlag miss the value already on disk, so that flag
// would keep its in-memory state.
constexpr const char* kOnboardingDoneKey = "onboardingDone";
constexpr const char* kCopySampleProjectKey = "copySampleProject";
constexpr const char* kNextUIOnboardingDoneKey = "nextUIOnboardingDone";
constexpr const char* kDisableIncompleteLoopErrorKey = "disableIncompleteLoopError";

// Counts for the whole process, not per oZAppData object, and starts at 0 on each launch because
// nothing stores it.
std::atomic<int64_t> unloadedProjects{0};

// Never in a session folder: onboarding saves flags while a project is open,
// and the next launch reads them before any session is current.
fs::path appInfoStorePath() {
  return oZCommon::getLibraryPathForFileForSession(oZAppData::kAppInfoStoreFileName, false);
}

// With no session current, the lookup falls back to the shared data folder, so the path then
// belongs to no particular project.
fs::path metadataPath() {
  return oZCommon::getLibraryPathForFileForSession(oZAppData::kMetadataFileName, true);
}

// A missing key or a value of another type leaves the flag untouched, so a file written without
// one of the keys still loads. Integers are accepted alongside booleans.
void readFlag(const plat::Value& stored, const char* key, std::atomic<bool>& flag) {
  const plat::Value* value = stored.find(key);
  if (!value) return;
  if (value->isBool() || value->isInteger()) {
    flag = value->asBool();
  } else {
    plat::logWarning("\"{}\" in {} is no boolean; the flag stays", key, oZAppData::kAppInfoStoreFileName);
  }
}

// The error-code overload keeps a missing file or a refused delete from throwing; callers carry on
// either way.
void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

bool isQueryValueCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: the bytes C3 A9
// give %C3%A9, and a space gives %20.
std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    if (isQueryValueCharacter(c)) {
      encoded += c;
    } else {
      // char may be signed. Without the cast a byte such as 0xC3 could be negative, and the shift
      // would index before the start of kHex.
      const auto byte = static_cast<unsigned char>(c);
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

// ---- appInfoStore ----

bool oZAppData::serializeAppData() const {
  // Each flag is loaded separately, so one changed on another thread during this call may or may
  // not reach the file.
  const plat::Value flags = plat::Value::dictionary({
      {kOnboardingDoneKey, onboardingDone_.load()},
      {kCopySampleProjectKey, copySampleProjectDone_.load()},
      {kNextUIOnboardingDoneKey, nextUIOnboardingDone_.load()},
      {kDisableIncompleteLoopErrorKey, disableIncompleteLoopError_.load()},
  });
  const fs::path path = appInfoStorePath();
  if (plat::PropertyList::write(flags, path)) return true;
  plat::logError("Could not write the launch flags to {}", path.string());
  return false;
}

void oZAppData::deserializeAppData() {
  const fs::path path = appInfoStorePath();
  // No file is the normal state before the first save, so it returns without a warning.
  if (!plat::FileUtils::exists(path)) return;
  const auto stored = plat::PropertyList::read(path);
  if (!stored || !stored->isDictionary()) {
    plat::logWarning("Launch flags in {} cannot be read; they stay as they are", path.string());
    return;
  }
  readFlag(*stored, kOnboardingDoneKey, onboardingDone_);
  readFlag(*stored, kCopySampleProjectKey, copySampleProjectDone_);
  readFlag(*stored, kNextUIOnboardingDoneKey, nextUIOnboardingDone_);
  readFlag(*stored, kDisableIncompleteLoopErrorKey, disableIncompleteLoopError_);
}

// ---- Session metadata ----

void oZAppData::loadMetadata(const plat::Value& properties) {
  const fs::path path = metadataPath();
  // Anything but a dictionary counts as no metadata. Deleting the file keeps getMetadata from
  // handing out what an earlier photo left there.
  if (!properties.isDictionary()) {
    removeQuietly(path);
    return;
  }
  const oZMetadata metadata(properties, oZMetadata::softwareForEdition(isClassicVersion_, isKovaVersion_,
                                                                       oZCommon::getAppVersionBuildString()));
  if (!plat::PropertyList::write(metadata.dictionary(), path)) {
    plat::logError("Could not write the photo metadata to {}", path.string());
  }
}

std::optional<plat::Value> oZAppData::getMetadata() const {
  const fs::path path = metadataPath();
  // An absent file is ordinary and gives nothing silently; a file that exists but holds no
  // dictionary is logged below.
  if (!plat::FileUtils::exists(path) || plat::FileUtils::isDirectory(path)) return std::nullopt;
  auto stored = plat::PropertyList::read(path);
  if (!stored || !stored->isDictionary()) {
    plat::logWarning("No photo metadata readable in {}", path.string());
    return std::nullopt;
  }
  return stored;
}

// ---- Project snapshot ----

void oZAppData::setStackFlattener(StackFlattener flattener) {
  std::lock_guard lock(flattenerMutex_);
  stackFlattener_ = std::move(flattener);
}

std::shared_ptr<KPMetalImage> oZAppData::flattenedStack(std::optional<int> longerSide) const {
  // The callback is copied under the lock and called after its release, so a slow flattening does
  // not block setStackFlattener, and a flattener that calls it cannot deadlock.
  StackFlattener flattener;
  {
    std::lock_guard lock(flattenerMutex_);
    flattener = stackFlattener_;
  }
  if (!flattener) {
    plat::logWarning("The document cannot be flattened: no compositor is in place");
    return nullptr;
  }
  return flattener(getLayerStack(), longerSide);
}

bool oZAppData::stackHasLayers() const {
  const auto stack = getLayerStack();
  return stack && stack->numberOfLayers() > 0;
}

// Only queues the work. The layers are tested here to spare an empty job, and again in
// writeProjectSnapshotAt because the stack may change before the main queue gets to it.
void oZAppData::saveProjectSnapshotImage() {
  if (!stackHasLayers()) return;
  // The weak pointer keeps a pending job from prolonging the editor state's life; once the state
  // is gone, nothing is written.
  plat::DispatchQueue::main().async([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->doSaveProjectSnapshot();
  });
}

void oZAppData::doSaveProjectSnapshot() {
  writeProjectSnapshotForSession(true);
}

// Runs on the calling thread and passes false, so the file goes to the data folder itself, not to
// the session's.
void oZAppData::saveProjectSnapshotImageSync() {
  writeProjectSnapshotForSession(false);
}

bool oZAppData::saveProjectSnapshotImageToFolder(const fs::path& folder) {
  return writeProjectSnapshotAt(folder / kProjectSnapshotFileName);
}

bool oZAppData::writeProjectSnapshotForSession(bool forSession) {
  return writeProjectSnapshotAt(
      oZCommon::getLibraryPathForFileForSession(kProjectSnapshotFileName, forSession));
}

// The queued, synchronous and to-folder saves all end here. Without layers or a flattened picture
// it returns false before touching the path, so an existing snapshot stays.
bool oZAppData::writeProjectSnapshotAt(const fs::path& path) {
  if (!stackHasLayers()) return false;
  const auto flattened = flattenedStack(kProjectSnapshotSide);
  if (!flattened) return false;
  // JPEG despite the name: the sessions screen reads either.
  return flattened->saveToPhotosWithTransparencyAtPathQuality(false, path, kProjectSnapshotQuality);
}

// ---- Unloading ----

void oZAppData::projectMayUnload() {
  // Has to run before unloadCurrentProject, which deletes the file named here. Without a history
  // or a start mask the name is emptied, so a name left from before is not used.
  const auto history = maskHistory();
  const auto path = history ? history->getStartMakFilePath() : std::nullopt;
  setStartMaskFileName(path ? path->string() : std::string());
}

void oZAppData::unloadCurrentProject() {
  const std::string startMask = startMaskFileName();
  // A start mask still being written would reappear after the delete.
  if (const auto history = maskHistory()) history->waitForWrites();
  if (!startMask.empty()) {
    removeQuietly(startMask);
    setStartMaskFileName({});
  }
  // The stack and histories are replaced, not emptied, so code still holding a shared pointer to
  // an old one keeps a valid object.
  setLayerStack(std::make_shared<KPLayerStack>());
  setMaskHistory(std::make_shared<oZMaskHistory>());
  // The outgoing history goes with its project; its files stay in the
  // session folder, which is not touched here.
  setHistory(std::make_shared<KPActionHistory>(weak_from_this()));
  // Reporting the result of the increment, not a second read, gives two simultaneous unloads
  // different counts.
  const int64_t count = ++unloadedProjects;
  plat::CrashReporter::setCustomKey(kUnloadedProjectsCrashKey, count);
}

int64_t oZAppData::numberOfUnloadedProjects() {
  return unloadedProjects.load();
}

// ---- Sessions and the sibling video app ----

void oZAppData::markIfCurrentSesionNotInternal() {
  if (!editingInternalSession()) KPSession::getSession().markCurrentSession();
}

std::string oZAppData::videoEditorLinkForSchemeTag(std::string_view scheme, std::string_view tag) {
  // An empty tag is sent as the literal text (null), unescaped. A tag "a b" gives id=a%20b.
  const std::string id = tag.empty() ? std::string("(null)") : percentEncoded(tag);
  return std::string(scheme) + "://app?id=" + id;
}

void oZAppData::sendImageToVideoEditorAsSession(bool asNewVideo) {
  // An edited image goes back only from an internal session; a new video can be started from any
  // session.
  if (!asNewVideo && !editingInternalSession()) return;
  const char* scheme = asNewVideo ? kNewVideoScheme : kEditedImageScheme;
  const auto flattened = flattenedStack(std::nullopt);
  if (!flattened) return;
  const auto container = oZCommon::getSharedLocationPath(oZCommon::kGroupIdentifier);
  if (!container) {
    plat::logError("No app-group container to hand the picture to the video app");
    return;
  }
  const fs::path picture = *container / kImageToEditFileName;
  // Cleared first, so that a failed write does not leave an earlier picture in the container to be
  // taken for this one.
  removeQuietly(picture);
  if (!flattened->saveToPhotosWithTransparencyAtPath(true, picture)) {
    plat::logError("Could not write the picture for the video app to {}", picture.string());
    return;
  }
  auto& links = plat::ui::LinkOpener::shared();
  const std::string link = videoEditorLinkForSchemeTag(scheme, videoEditorImageTag());
  if (links.canOpenURL(link) && links.openURL(link)) {
    // The tag is used up only once the link has opened; after a failure it stays for the next
    // attempt.
    setVideoEditorImageTag({});
    // uncover: the screen cover is removed here once the cover view exists.
    return;
  }
  // The video app did not open, so the picture is withdrawn and its store page is shown instead.
  removeQuietly(picture);
  links.openURL(kVideoEditorStorePageURL);
}
