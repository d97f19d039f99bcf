/*
 * Builds the picker's album list on first request and afterwards edits it as the library reports
 * changes. Loading, copying and replacing the list all happen under one semaphore, while result
 * blocks and the notification run after it is released. The list is the concatenation of the
 * groups in table order, each sorted by name within itself. Instances come from make(), which also
 * registers them for library changes.
 */
#include "io/photos/KPPhotoLibraryManager.h"

#include <algorithm>
#include <mutex>

#include "io/photos/KPAlbum.h"
#include "io/photos/KPAlbumGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

using plat::photos::AssetCollectionSubtype;
using plat::photos::AssetCollectionType;

namespace {

// Guards sharedManager, so that two first calls at once cannot build two services.
std::mutex sharedMutex;
std::shared_ptr<KPPhotoLibraryManager> sharedManager;

// The lists the picker offers, in the order it shows them.
constexpr std::pair<AssetCollectionType, AssetCollectionSubtype> kGroups[] = {
    {AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumUserLibrary},
    {AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumFavorites},
    {AssetCollectionType::Album, AssetCollectionSubtype::AlbumRegular},
    {AssetCollectionType::Album, AssetCollectionSubtype::AlbumSyncedAlbum},
    {AssetCollectionType::Album, AssetCollectionSubtype::AlbumCloudShared},
    {AssetCollectionType::Album, AssetCollectionSubtype::AlbumImported},
    {AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumSelfPortraits},
    {AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumScreenshots},
};

}  // namespace

const std::string& KPPhotoLibraryManager::albumChangedNotification() {
  static const std::string name = "on-album-changed";
  return name;
}

std::shared_ptr<KPPhotoLibraryManager> KPPhotoLibraryManager::shared() {
  std::lock_guard lock(sharedMutex);
  if (!sharedManager) sharedManager = make(plat::photos::PhotoLibrary::shared());
  return sharedManager;
}

void KPPhotoLibraryManager::resetShared() {
  std::lock_guard lock(sharedMutex);
  sharedManager.reset();
}

std::shared_ptr<KPPhotoLibraryManager> KPPhotoLibraryManager::make(
    std::shared_ptr<plat::photos::PhotoLibrary> library) {
  // Registration needs a shared pointer to the finished object, which a constructor cannot supply;
  // hence the factory. std::make_shared cannot reach the protected constructor.
  std::shared_ptr<KPPhotoLibraryManager> manager(new KPPhotoLibraryManager(std::move(library)));
  manager->library_->registerChangeObserver(manager);
  return manager;
}

// The image manager takes the member library_, because the parameter has already been moved from.
// This relies on library_ being declared before imageManager_.
KPPhotoLibraryManager::KPPhotoLibraryManager(std::shared_ptr<plat::photos::PhotoLibrary> library)
    : library_(std::move(library)),
      imageManager_(std::make_shared<plat::photos::ImageManager>(library_, plat::DispatchQueue::global())) {}

KPPhotoLibraryManager::~KPPhotoLibraryManager() {
  library_->unregisterChangeObserver(this);
}

void KPPhotoLibraryManager::queryAlbumsWithResultBlock(AlbumsBlock block) {
  plat::DispatchQueue::global().async([self = shared_from_this(), block = std::move(block)] {
    self->loadingSemaphore_.wait();
    if (!self->albums_) self->loadAlbums();
    // Copies the list of pointers, so the block can walk it while a library change replaces
    // albums_. The albums themselves are shared with the service.
    const Albums albums = *self->albums_;
    self->loadingSemaphore_.signal();
    block(albums);
  });
}

// Runs with loadingSemaphore_ held by the caller.
void KPPhotoLibraryManager::loadAlbums() {
  albumGroups_.clear();
  for (const auto& [type, subtype] : kGroups) {
    albumGroups_.push_back(std::make_shared<KPAlbumGroup>(library_->fetchAssetCollections(type, subtype)));
  }
  // Set before the groups are appended, since appending dereferences it. A library without listed
  // albums thus still counts as loaded and is not queried again.
  albums_ = Albums{};
  for (const auto& group : albumGroups_) appendAlbumsOfGroup(group);
}

// Sorts only this group's albums before appending, so groups never mix. Capitals come first: "Zoo"
// precedes "apple", as Z is 0x5A and a is 0x61. Equal names keep the library's order.
void KPPhotoLibraryManager::appendAlbumsOfGroup(const std::shared_ptr<KPAlbumGroup>& group) {
  Albums groupAlbums;
  for (const auto& collection : group->albumCollection()) {
    // Smart albums do not estimate (kNotFound) and are listed even when empty.
    if (collection->estimatedAssetCount() < 1) continue;
    // Each album gets the same image manager and library as the service.
    groupAlbums.push_back(std::make_shared<KPAlbum>(collection, group, library_, imageManager_));
  }
  // Byte order of UTF-8 is code-point order: case-sensitive, not by locale.
  std::stable_sort(groupAlbums.begin(), groupAlbums.end(),
                   [](const auto& a, const auto& b) { return a->name() < b->name(); });
  albums_->insert(albums_->end(), groupAlbums.begin(), groupAlbums.end());
}

void KPPhotoLibraryManager::photoLibraryDidChange(const plat::photos::LibraryChange& change) {
  applyLibraryChange(change);
}

void KPPhotoLibraryManager::applyLibraryChange(const plat::photos::LibraryChange& change) {
  // Under the lock that queries hold, so that none reads the list half
  // replaced.
  loadingSemaphore_.wait();
  // With nothing loaded there is nothing to update, and the later load will fetch the current
  // state; no notification is posted.
  if (!albums_) {
    loadingSemaphore_.signal();
    return;
  }
  Albums kept;
  for (const auto& album : *albums_) {
    // The call also updates the album's fetched assets, so it must run once for each album and
    // change. Survivors keep their order and identity, and with it their cached thumbnails.
    if (album->changeTypeForChange(change) != KPAlbumChangeType::albumDeleted) kept.push_back(album);
  }
  albums_ = std::move(kept);
  loadingSemaphore_.signal();
  // Posted after the release, so an observer that waits for the album list does not block on this
  // thread's hold. It is sent even when no album was affected.
  plat::NotificationCenter::defaultCenter().post(albumChangedNotification(), this);
}
