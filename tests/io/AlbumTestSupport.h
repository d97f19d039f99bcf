/*
 * Puts a test library under the album service and turns its callback queries into plain return
 * values. A test calls useLibrary first, since albums() goes through the manager made there; a
 * query then blocks in answerOf until its reply arrives or the wait gives up.
 */
#pragma once

// A photo library built from a manifest, the album service over it, and
// helpers that wait for the service's background answers on the main loop.

#include <functional>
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
    // The library must be shared before the old manager is dropped, so that the manager shared()
    // hands out next is made over this library.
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

  // The one answer a query gives on a background queue.
  template <typename T>
  static T answerOf(const std::function<void(std::function<void(T)>)>& query) {
    // The reply may come on another thread while the wait polls, so both sides take the mutex
    // around the optional.
    std::mutex mutex;
    std::optional<T> answer;
    query([&](T value) {
      std::lock_guard lock(mutex);
      answer = std::move(value);
    });
    EXPECT_TRUE(waitFor([&] {
      std::lock_guard lock(mutex);
      return answer.has_value();
    }));
    // After a timeout the test has already failed; the default value lets it run on instead of
    // throwing.
    return answer.value_or(T{});
  }

  KPPhotoLibraryManager::Albums albums() {
    return answerOf<KPPhotoLibraryManager::Albums>([this](auto reply) {
      manager->queryAlbumsWithResultBlock(
          [reply](const KPPhotoLibraryManager::Albums& list) { reply(list); });
    });
  }

  static std::vector<std::string> names(const KPPhotoLibraryManager::Albums& list) {
    std::vector<std::string> result;
    for (const auto& album : list) result.push_back(album->name());
    return result;
  }

  static KPAlbum::Assets assetsOf(const std::shared_ptr<KPAlbum>& album) {
    return answerOf<KPAlbum::Assets>([album](auto reply) {
      album->queryAssetsWithResultBlock(
          [reply](const auto&, const KPAlbum::Assets& assets) { reply(assets); });
    });
  }

  std::shared_ptr<plat::photos::PhotoLibrary> library;
  std::shared_ptr<KPPhotoLibraryManager> manager;
};

}  // namespace albumtest
