/*
 * Runs a photo library: authorization, fetches, changes and change observers. The state is an
 * immutable LibraryModel behind a shared pointer; a fetch takes a snapshot and works on it without
 * the lock, while commit copies the model, edits the copy and swaps the pointer. Changes from
 * callers and timed manifest edits both go through queue_, and commit relies on that. mutex_
 * guards the model pointer, the status, the observers and the failure counts, and is held only
 * briefly. The library must be owned by a shared_ptr, since queued work takes a shared or weak
 * reference to it.
 */
#include "platform/photos/PhotoLibrary.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/photos/ChangeApplier.h"
#include "platform/photos/LibraryFolderScanner.h"
#include "platform/photos/LibraryManifest.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace plat::photos {

namespace {

std::mutex gSharedMutex;
std::shared_ptr<PhotoLibrary> gShared;  // guarded by gSharedMutex

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path homeFolder() {
  const std::string home = environment("HOME");
  return home.empty() ? fs::path("/tmp") : fs::path(home);
}

// XDG_PICTURES_DIR from the environment or ~/.config/user-dirs.dirs.
fs::path xdgPicturesFolder() {
  // The environment variable wins; the user-dirs.dirs file is read only when it is unset or empty.
  std::string value = environment("XDG_PICTURES_DIR");
  if (value.empty()) {
    const std::string config = environment("XDG_CONFIG_HOME");
    const fs::path dirs = (config.empty() ? homeFolder() / ".config" : fs::path(config)) / "user-dirs.dirs";
    std::ifstream file(dirs);
    // The loop doesn't stop at a match, so the last matching line of the file counts.
    for (std::string line; std::getline(file, line);) {
      if (!line.starts_with("XDG_PICTURES_DIR=")) continue;
      value = line.substr(line.find('=') + 1);
      std::erase(value, '"');
    }
  }
  // The file isn't run through a shell, so a leading $HOME is expanded by hand: "$HOME/Bilder"
  // with a home of /home/u becomes "/home/u/Bilder". substr(5) cuts off the five characters of
  // "$HOME".
  if (value.starts_with("$HOME")) value = homeFolder().string() + value.substr(5);
  // Whatever is still empty or relative falls back to the Pictures folder in the home folder.
  if (value.empty() || !fs::path(value).is_absolute()) return homeFolder() / "Pictures";
  return value;
}

// The folder Paths uses when no data folder is set.
fs::path defaultDataRoot() {
  const std::string xdg = environment("XDG_DATA_HOME");
  if (!xdg.empty() && fs::path(xdg).is_absolute()) return fs::path(xdg) / "vorandel";
  return homeFolder() / ".local" / "share" / "vorandel";
}

bool isAccessGranted(AuthorizationStatus status) {
  return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Limited;
}

}  // namespace

PhotoLibrary::PhotoLibrary(fs::path folder, LibraryModel model, AuthorizationStatus status,
                           AuthorizationStatus grantedOnRequest)
    : folder_(std::move(folder)),
      queue_("PhotoLibrary"),
      model_(std::make_shared<const LibraryModel>(std::move(model))),
      status_(status),
      grantedOnRequest_(grantedOnRequest) {}

// When the data folder differs from the default, pictures go inside it, so such a run stays out of
// the user's own picture folder. This holds only while defaultDataRoot gives the same path as
// Paths does by default.
fs::path PhotoLibrary::defaultFolder() {
  const fs::path dataRoot = Paths::libraryDirectory().parent_path();
  if (dataRoot != defaultDataRoot()) return dataRoot / "Pictures";
  return xdgPicturesFolder();
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() {
  std::lock_guard lock(gSharedMutex);
  // Opened on first use and under the lock, so two threads asking at once get the same library;
  // the second waits for the folder scan. A library passed to setShared beforehand avoids the
  // scan.
  if (!gShared) gShared = openFolder(defaultFolder());
  return gShared;
}

void PhotoLibrary::setShared(std::shared_ptr<PhotoLibrary> library) {
  std::lock_guard lock(gSharedMutex);
  gShared = std::move(library);
}

// If the folder can't be created, that is logged and the scan still runs, so the caller gets a
// library in any case.
std::shared_ptr<PhotoLibrary> PhotoLibrary::openFolder(const fs::path& folder) {
  if (!FileUtils::createDirectories(folder))
    logError("Photo library folder {} cannot be created", folder.string());
  return std::make_shared<PhotoLibrary>(folder, LibraryFolderScanner::scan(folder),
                                        AuthorizationStatus::Authorized, AuthorizationStatus::Authorized);
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::openManifest(const fs::path& manifestFile) {
  auto manifest = LibraryManifest::load(manifestFile);
  if (!manifest) {
    logError("Photo library manifest {} cannot be used", manifestFile.string());
    return nullptr;
  }
  auto library = std::make_shared<PhotoLibrary>(manifestFile.parent_path(), manifest->model,
                                                manifest->authorization, manifest->authorizationOnRequest);
  // Must come after make_shared: weak_from_this gives an empty pointer until a shared_ptr owns the
  // library, and the edits would then do nothing.
  library->schedule(*manifest);
  return library;
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::fromManifest(const Value& json, const fs::path& folder) {
  auto manifest = LibraryManifest::parse(json, folder);
  if (!manifest) return nullptr;
  auto library = std::make_shared<PhotoLibrary>(folder, manifest->model, manifest->authorization,
                                                manifest->authorizationOnRequest);
  library->schedule(*manifest);
  return library;
}

void PhotoLibrary::schedule(const LibraryManifest& manifest) {
  // A weak reference, so that an edit due in an hour doesn't keep a dropped library alive. The
  // edit itself is captured by copy, as the manifest is gone by then.
  std::weak_ptr<PhotoLibrary> weakSelf = weak_from_this();
  for (const LibraryManifest::Edit& edit : manifest.edits) {
    queue_.after(edit.at, [weakSelf, edit] {
      auto self = weakSelf.lock();
      if (!self) return;
      std::string error;
      self->commit(
          [&edit](LibraryModel& model, std::string&) {
            edit.applyTo(model);
            return true;
          },
          error);
    });
  }
}

// The lock covers just the copy of the pointer. The model behind it doesn't change, so the caller
// can read it for as long as it holds the pointer.
std::shared_ptr<const LibraryModel> PhotoLibrary::snapshot() const {
  std::lock_guard lock(mutex_);
  return model_;
}

// For callers that don't ask by access level: limited access is reported as Authorized here.
AuthorizationStatus PhotoLibrary::authorizationStatus() const {
  const auto status = authorizationStatusForAccessLevel(AccessLevel::ReadWrite);
  return status == AuthorizationStatus::Limited ? AuthorizationStatus::Authorized : status;
}

// The access level is ignored; one status serves for all levels.
AuthorizationStatus PhotoLibrary::authorizationStatusForAccessLevel(AccessLevel) const {
  std::lock_guard lock(mutex_);
  return status_;
}

void PhotoLibrary::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  // The status passed in is dropped and read again through authorizationStatus, which turns
  // Limited into Authorized. The raw this holds because the inner call keeps the library alive
  // until the handler has run.
  requestAuthorizationForAccessLevel(AccessLevel::ReadWrite,
                                     [this, handler = std::move(handler)](AuthorizationStatus) {
                                       if (handler) handler(authorizationStatus());
                                     });
}

void PhotoLibrary::requestAuthorizationForAccessLevel(AccessLevel level,
                                                      std::function<void(AuthorizationStatus)> handler) {
  {
    std::lock_guard lock(mutex_);
    // A request decides the status only while it is undetermined; after Denied, asking again
    // changes nothing.
    if (status_ == AuthorizationStatus::NotDetermined) status_ = grantedOnRequest_;
  }
  auto self = shared_from_this();
  // The handler runs later on the global queue, not inside this call, and gets the status as it is
  // at that moment.
  DispatchQueue::global().async([self, level, handler = std::move(handler)] {
    if (handler) handler(self->authorizationStatusForAccessLevel(level));
  });
}

bool PhotoLibrary::canRead() const {
  return isAccessGranted(authorizationStatusForAccessLevel(AccessLevel::ReadWrite));
}
// Writing needs no more than reading, so limited access may change the library too.
bool PhotoLibrary::canWrite() const {
  return canRead();
}
bool PhotoLibrary::isLimited() const {
  return authorizationStatusForAccessLevel(AccessLevel::ReadWrite) == AuthorizationStatus::Limited;
}

FetchResult<AssetCollection> PhotoLibrary::fetchAssetCollections(AssetCollectionType type,
                                                                 AssetCollectionSubtype subtype,
                                                                 const FetchOptions& options) const {
  FetchQuery query;
  query.kind = FetchQuery::Kind::Collections;
  query.collectionType = type;
  query.collectionSubtype = subtype;
  query.options = options;
  // Without access the result is empty instead of an error, but it still carries its query.
  if (!canRead()) return FetchResult<AssetCollection>({}, query);
  return snapshot()->collections(query, isLimited());
}

FetchResult<Asset> PhotoLibrary::fetchAssetsInAssetCollection(const AssetCollection& collection,
                                                              const FetchOptions& options) const {
  FetchQuery query;
  query.kind = FetchQuery::Kind::AssetsInCollection;
  query.collectionIdentifier = collection.localIdentifier();
  query.options = options;
  if (!canRead()) return FetchResult<Asset>({}, query);
  return snapshot()->assetsFor(query, isLimited());
}

FetchResult<Asset> PhotoLibrary::fetchAssets(const FetchOptions& options) const {
  FetchQuery query;
  query.kind = FetchQuery::Kind::AllAssets;
  query.options = options;
  if (!canRead()) return FetchResult<Asset>({}, query);
  return snapshot()->assetsFor(query, isLimited());
}

FetchResult<Asset> PhotoLibrary::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers) const {
  FetchQuery query;
  query.kind = FetchQuery::Kind::AssetsWithIdentifiers;
  query.identifiers = identifiers;
  if (!canRead()) return FetchResult<Asset>({}, query);
  return snapshot()->assetsFor(query, isLimited());
}

void PhotoLibrary::registerChangeObserver(std::weak_ptr<PhotoLibraryChangeObserver> observer) {
  std::lock_guard lock(mutex_);
  observers_.push_back(std::move(observer));
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer) {
  std::lock_guard lock(mutex_);
  // Expired observers are cleared out on the same pass.
  std::erase_if(observers_, [observer](const std::weak_ptr<PhotoLibraryChangeObserver>& held) {
    auto locked = held.lock();
    return !locked || locked.get() == observer;
  });
}

// Must run on queue_: the copy is made and edited without the lock, so of two overlapping commits
// the later swap would discard the other's edit. Assets are shared pointers, so the copy doesn't
// duplicate the assets themselves.
bool PhotoLibrary::commit(const std::function<bool(LibraryModel&, std::string&)>& edit, std::string& error) {
  const auto before = snapshot();
  LibraryModel changed = *before;
  // A failed edit may leave the copy half changed; it is thrown away, the current model stays and
  // no observer is told.
  if (!edit(changed, error)) return false;
  auto after = std::make_shared<const LibraryModel>(std::move(changed));
  {
    std::lock_guard lock(mutex_);
    model_ = after;
  }
  // Called after the lock is released, because observers may fetch, which takes mutex_ again.
  notifyObservers(before, after);
  return true;
}

void PhotoLibrary::notifyObservers(const std::shared_ptr<const LibraryModel>& before,
                                   const std::shared_ptr<const LibraryModel>& after) {
  // Strong references keep the observers alive through the calls below. One that unregisters
  // during the round is still called for this change.
  std::vector<std::shared_ptr<PhotoLibraryChangeObserver>> observers;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [](const auto& held) { return held.expired(); });
    for (const auto& held : observers_) {
      if (auto observer = held.lock()) observers.push_back(observer);
    }
  }
  const LibraryChange change(before, after, isLimited());
  for (const auto& observer : observers) observer->photoLibraryDidChange(change);
}

void PhotoLibrary::performChanges(ChangeBlock changes, CompletionHandler completion) {
  auto request = std::make_shared<ChangeRequest>();
  // The block runs at once on the caller's thread, before access is checked; only the finished
  // request goes to the queue.
  if (changes) changes(*request);
  applyOnQueue([request] { return *request; }, std::move(completion));
}

// build runs on the queue, after the changes queued earlier, so it sees their results. It is
// skipped when access is missing.
void PhotoLibrary::applyOnQueue(std::function<ChangeRequest()> build, CompletionHandler completion) {
  auto self = shared_from_this();
  queue_.async([self, build = std::move(build), completion = std::move(completion)] {
    std::string error;
    bool success = false;
    // Checked when the change runs, not when it was asked for, so access withdrawn in between
    // counts.
    if (!self->canWrite()) {
      error = "the photo library is not authorised";
    } else {
      const ChangeRequest request = build();
      ChangeApplier applier(self->folder_);
      success = self->commit(
          [&](LibraryModel& model, std::string& reason) { return applier.apply(request, model, reason); },
          error);
    }
    if (!success) logWarning("Photo library change failed: {}", error);
    // Called on the library's queue for success and failure alike, after the observers have been
    // told.
    if (completion) completion(success, error);
  });
}

void PhotoLibrary::saveImageFileToAlbum(const fs::path& file, const std::optional<std::string>& albumName,
                                        CompletionHandler completion) {
  // The album is looked up on the library's queue, so that two saves in a
  // row into a new album make it once.
  applyOnQueue(
      [this, file, albumName] {
        ChangeRequest request;
        const std::string asset = request.creationRequestForAssetFromImageAtFileURL(file);
        // Without an album name the picture is just added to the library.
        if (!albumName) return request;
        FetchOptions byTitle;
        byTitle.title = *albumName;
        // Only regular albums match, so a synced or shared album with the same title isn't used
        // and a regular one is created beside it.
        const auto albums =
            fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::AlbumRegular, byTitle);
        // The id returned for a new album is used in the same request, before the album exists in
        // the model. Of several albums with this title, the first is taken.
        const std::string album = albums.empty()
                                      ? request.creationRequestForAssetCollectionWithTitle(*albumName)
                                      : albums.firstObject()->localIdentifier();
        request.addAssetsToCollection(album, {asset});
        return request;
      },
      std::move(completion));
}

// Reports whether this attempt should fail, and counts it. With failures = 2, the first two calls
// return true and the third and later ones false.
bool PhotoLibrary::consumeFailure(const Asset& asset) {
  if (asset.content().alwaysFails) return true;
  std::lock_guard lock(mutex_);
  // Counted by identifier, so replacing the asset, for instance to mark it as a favorite, doesn't
  // start the count again. A new id starts at zero.
  int& served = failuresServed_[asset.localIdentifier()];
  if (served >= asset.content().failures) return false;
  ++served;
  return true;
}

}  // namespace plat::photos
