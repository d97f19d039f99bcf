#pragma once

// A photo library built from a manifest, the album service over it, and
// helpers that wait for the service's background answers on the main loop.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/photos/KPAlbum.h"
#include "io/photos/KPPhotoLibraryManager.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotosTestSupport.h"

namespace albumtest {

class AlbumTest : public photostest::PhotosTest {
 protected:
  void useLibrary(const std::string& manifestJson) {
    library = libraryFrom(*plat::Json::parse(manifestJson));
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
    KPPhotoLibraryManager::resetShared();
    manager = KPPhotoLibraryManager::shared();
  }
  void TearDown() override {
    manager.reset();
    KPPhotoLibraryManager::resetShared();
    plat::photos::PhotoLibrary::setShared(nullptr);
    photostest::PhotosTest::TearDown();
  }

  KPPhotoLibraryManager::Albums albums() {
    std::mutex mutex;
    std::optional<KPPhotoLibraryManager::Albums> answer;
    manager->queryAlbumsWithResultBlock([&](const KPPhotoLibraryManager::Albums& list) {
      std::lock_guard lock(mutex);
      answer = list;
    });
    EXPECT_TRUE(waitFor([&] {
      std::lock_guard lock(mutex);
      return answer.has_value();
    }));
    return answer.value_or(KPPhotoLibraryManager::Albums{});
  }

  static std::vector<std::string> names(const KPPhotoLibraryManager::Albums& list) {
    std::vector<std::string> result;
    for (const auto& album : list) result.push_back(album->name());
    return result;
  }

  static KPAlbum::Assets assetsOf(const std::shared_ptr<KPAlbum>& album) {
    std::mutex mutex;
    std::optional<KPAlbum::Assets> answer;
    album->queryAssetsWithResultBlock([&](const std::shared_ptr<KPAlbum>&, const KPAlbum::Assets& assets) {
      std::lock_guard lock(mutex);
      answer = assets;
    });
    EXPECT_TRUE(waitFor([&] {
      std::lock_guard lock(mutex);
      return answer.has_value();
    }));
    return answer.value_or(KPAlbum::Assets{});
  }

  std::shared_ptr<plat::photos::PhotoLibrary> library;
  std::shared_ptr<KPPhotoLibraryManager> manager;
};

}  // namespace albumtest
