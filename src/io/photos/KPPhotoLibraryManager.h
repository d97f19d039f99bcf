#pragma once

// The one album service of the photo library: which albums the picker lists
// and in which order, loaded off the main thread once per process and kept
// in step with library changes. Answers come on a global queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Semaphore.h"
#include "platform/photos/PhotoLibraryChangeObserver.h"

namespace plat::photos {
class ImageManager;
class PhotoLibrary;
}  // namespace plat::photos

class KPAlbum;
class KPAlbumGroup;

class KPPhotoLibraryManager : public plat::photos::PhotoLibraryChangeObserver,
                              public std::enable_shared_from_this<KPPhotoLibraryManager> {
 public:
  using Albums = std::vector<std::shared_ptr<KPAlbum>>;
  using AlbumsBlock = std::function<void(const Albums& albums)>;

  // Posted with the service as object after a library change was applied.
  static const std::string& albumChangedNotification();

  // The instance over the shared photo library, made on first use.
  static std::shared_ptr<KPPhotoLibraryManager> shared();
  // Drops the shared instance, so that the next use builds one over the
  // photo library shared then (a library swapped in by a test).
  static void resetShared();
  static std::shared_ptr<KPPhotoLibraryManager> make(std::shared_ptr<plat::photos::PhotoLibrary> library);

  ~KPPhotoLibraryManager() override;
  KPPhotoLibraryManager(const KPPhotoLibraryManager&) = delete;
  KPPhotoLibraryManager& operator=(const KPPhotoLibraryManager&) = delete;

  void queryAlbumsWithResultBlock(AlbumsBlock block);
  void photoLibraryDidChange(const plat::photos::LibraryChange& change) override;

 protected:
  explicit KPPhotoLibraryManager(std::shared_ptr<plat::photos::PhotoLibrary> library);

 private:
  void loadAlbums();
  void appendAlbumsOfGroup(const std::shared_ptr<KPAlbumGroup>& group);
  void applyLibraryChange(const plat::photos::LibraryChange& change);

  // Guards the one-time load and every read or replacement of albums_.
  plat::Semaphore loadingSemaphore_{1};
  std::optional<Albums> albums_;
  std::vector<std::shared_ptr<KPAlbumGroup>> albumGroups_;
  std::shared_ptr<plat::photos::PhotoLibrary> library_;
  std::shared_ptr<plat::photos::ImageManager> imageManager_;
};
