#pragma once

// The photo library: photos and albums on disk (a folder, by default the
// user's Pictures folder; "<data dir>/Pictures" when a data folder is set),
// or described by a manifest (tests). Albums are sub-folders.
//
// Fetches are synchronous and safe from any thread; they answer nothing
// unless access is authorised (limited access shows the limited selection).
// Changes run on the library's own serial queue, all or nothing; their
// completion and the change observers are called there, never on the main
// thread.

#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/LibraryChange.h"
#include "platform/photos/LibraryModel.h"
#include "platform/photos/PhotoLibraryChangeObserver.h"
#include "platform/photos/PhotosTypes.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat::photos {

class LibraryManifest;

class PhotoLibrary : public std::enable_shared_from_this<PhotoLibrary> {
 public:
  using CompletionHandler = std::function<void(bool success, const std::string& error)>;
  using ChangeBlock = std::function<void(ChangeRequest&)>;

  // The one library of the process: the default folder unless setShared()
  // put another in place first.
  static std::shared_ptr<PhotoLibrary> shared();
  static void setShared(std::shared_ptr<PhotoLibrary> library);
  static std::filesystem::path defaultFolder();

  // The folder is created when missing; the library is read at once.
  static std::shared_ptr<PhotoLibrary> openFolder(const std::filesystem::path& folder);
  // nullptr (and a log line) for a missing or invalid manifest. Saved photos
  // go into the manifest's folder.
  static std::shared_ptr<PhotoLibrary> openManifest(const std::filesystem::path& manifestFile);
  static std::shared_ptr<PhotoLibrary> fromManifest(const Value& manifest,
                                                    const std::filesystem::path& folder);

  // Limited access counts as authorised here, as the old one-level question does.
  AuthorizationStatus authorizationStatus() const;
  AuthorizationStatus authorizationStatusForAccessLevel(AccessLevel level) const;
  // Decides a not-yet-determined status (to what the library grants) and
  // answers with authorizationStatus(), on a global queue.
  void requestAuthorization(std::function<void(AuthorizationStatus)> handler);
  void requestAuthorizationForAccessLevel(AccessLevel level,
                                          std::function<void(AuthorizationStatus)> handler);
  // What the user decided (settings, tests).
  void setAuthorizationStatus(AuthorizationStatus status);

  FetchResult<AssetCollection> fetchAssetCollections(AssetCollectionType type, AssetCollectionSubtype subtype,
                                                     const FetchOptions& options = {}) const;
  FetchResult<Asset> fetchAssetsInAssetCollection(const AssetCollection& collection,
                                                  const FetchOptions& options = {}) const;
  FetchResult<Asset> fetchAssets(const FetchOptions& options = {}) const;
  FetchResult<Asset> fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers) const;

  // Observers are held weakly; one that went away is dropped.
  void registerChangeObserver(std::weak_ptr<PhotoLibraryChangeObserver> observer);
  void unregisterChangeObserver(const PhotoLibraryChangeObserver* observer);

  void performChanges(ChangeBlock changes, CompletionHandler completion);
  // Copies an image file into the library as a new photo; with an album
  // name, into the first user album of that title, created when absent.
  void saveImageFileToAlbum(const std::filesystem::path& file, const std::optional<std::string>& albumName,
                            CompletionHandler completion);

  const std::filesystem::path& folder() const { return folder_; }
  const DispatchQueue& queue() const { return queue_; }

  // For image managers: true when this request of the asset must fail (the
  // manifest's "failures" count down per asset).
  bool consumeFailure(const Asset& asset);

  PhotoLibrary(std::filesystem::path folder, LibraryModel model, AuthorizationStatus status,
               AuthorizationStatus grantedOnRequest);

 private:
  std::shared_ptr<const LibraryModel> snapshot() const;
  bool canRead() const;
  bool canWrite() const;
  // Only the limited selection is visible.
  bool isLimited() const;
  void schedule(const LibraryManifest& manifest);
  // Applies `edit` to a copy of the model; on success swaps it in and tells
  // the observers. Runs on queue_.
  bool commit(const std::function<bool(LibraryModel&, std::string&)>& edit, std::string& error);
  void notifyObservers(const std::shared_ptr<const LibraryModel>& before,
                       const std::shared_ptr<const LibraryModel>& after);
  // Builds the request on the library's queue (seeing every earlier change)
  // and applies it there.
  void applyOnQueue(std::function<ChangeRequest()> build, CompletionHandler completion);

  std::filesystem::path folder_;
  DispatchQueue queue_;
  mutable std::mutex mutex_;
  std::shared_ptr<const LibraryModel> model_;
  AuthorizationStatus status_;
  AuthorizationStatus grantedOnRequest_;
  std::vector<std::weak_ptr<PhotoLibraryChangeObserver>> observers_;
  std::map<std::string, int> failuresServed_;
};

}  // namespace plat::photos
