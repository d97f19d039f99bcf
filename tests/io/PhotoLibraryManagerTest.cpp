/*
 * Runs the album service over photo libraries built from JSON manifests and checks its list,
 * counts, notifications and thumbnails. A test installs a manifest with `useLibrary`, takes the
 * list with `albums`, and opens an album with `assetsOf`, which changes what that album reports
 * afterwards. `advance` moves time forward so that the manifest's "changes" entries come due.
 * Answers arrive through callbacks, so shared state here is a mutex-guarded vector or an atomic
 * counter, and `waitFor` polls it before anything is compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "AlbumTestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

using albumtest::AlbumTest;

// Assets r (red, oldest) .. b (blue, newest); user albums named to check the
// code-point order, an empty one, a synced one, no favourites.
constexpr const char* kLibrary = R"({
  "assets": [
    {"id": "r", "width": 40, "height": 30, "color": [255, 0, 0, 255], "created": 1000},
    {"id": "g", "width": 40, "height": 30, "color": [0, 255, 0, 255], "created": 2000},
    {"id": "b", "width": 40, "height": 30, "color": [0, 0, 255, 255], "created": 3000}
  ],
  "albums": [
    {"id": "beach", "title": "Beach", "assets": ["g"]},
    {"id": "lower", "title": "apple", "assets": ["r"]},
    {"id": "upper", "title": "Apple", "assets": ["r", "g", "b"]},
    {"id": "empty", "title": "Attic", "assets": []},
    {"id": "synced", "title": "Synced", "kind": "synced", "assets": ["b"]}
  ],
  "changes": [
    {"at": 5, "deleteAlbums": ["beach"]},
    {"at": 10, "addAssets": [{"id": "n", "width": 4, "height": 4, "created": 4000, "album": "upper"}]}
  ]
})";

// User albums compare by raw character code, so capitals come before small letters: "Apple" and
// "Beach" precede "apple". "Attic" has no assets and is left out, while Favorites, Selfies and
// Screenshots stay although the manifest puts nothing in them.
TEST_F(AlbumTest, ListsGroupsInOrderSortedByCodePointWithEmptySmartAlbumsOnly) {
  useLibrary(kLibrary);
  const auto list = albums();
  EXPECT_EQ(names(list), (std::vector<std::string>{"All Photos", "Favorites", "Apple", "Beach", "apple",
                                                   "Synced", "Selfies", "Screenshots"}));
  // The favourites album has no estimate until opened, then counts its assets.
  EXPECT_EQ(list[1]->count(), plat::photos::kNotFound);
  EXPECT_EQ(assetsOf(list[1]).count(), 0u);
  EXPECT_EQ(list[1]->count(), 0);
  // Unlike the favourites, a user album knows its count before it is opened: r, g and b make 3.
  EXPECT_EQ(list[2]->count(), 3);
}

// The 16 queries start without waiting for one another. Album entries are shared pointers, so
// EXPECT_EQ compares identity: a second load that built its own albums would fail here even with
// equal titles.
TEST_F(AlbumTest, SimultaneousQueriesShareOneLoad) {
  useLibrary(kLibrary);
  std::mutex mutex;
  std::vector<KPPhotoLibraryManager::Albums> answers;
  for (int i = 0; i < 16; ++i) {
    manager->queryAlbumsWithResultBlock([&](const KPPhotoLibraryManager::Albums& list) {
      std::lock_guard lock(mutex);
      answers.push_back(list);
    });
  }
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return answers.size() == 16;
  }));
  // All 16 answers are in by now, so nothing appends to the vector any more and it is read without
  // the lock.
  for (const auto& answer : answers) {
    ASSERT_EQ(answer.size(), answers.front().size());
    for (size_t i = 0; i < answer.size(); ++i) EXPECT_EQ(answer[i], answers.front()[i]);
  }
}

TEST_F(AlbumTest, LibraryChangesTrimTheListAndReplaceFetchedAssets) {
  useLibrary(kLibrary);
  std::vector<std::string> logged;
  std::mutex logMutex;
  // The sink refers to `logged` and `logMutex` on this stack frame, so it is removed again before
  // they go.
  plat::setLogSink([&](plat::LogLevel, std::string_view line) {
    std::lock_guard lock(logMutex);
    logged.emplace_back(line);
  });
  std::atomic<int> posted{0};
  auto observation = plat::NotificationCenter::defaultCenter().addObserver(
      KPPhotoLibraryManager::albumChangedNotification(), manager.get(),
      [&](const plat::Notification&) { ++posted; });
  const auto before = albums();
  const auto apple = before[2];
  EXPECT_EQ(assetsOf(apple).count(), 3u);
  // Opening All Photos here is what makes its "Assets changed" line appear later; unopened, it has
  // no fetched assets to replace.
  assetsOf(before[0]);

  advance(5);
  // Each step waits for its own notification before going on, so the deletion at 5 and the
  // addition at 10 are seen as two separate changes.
  ASSERT_TRUE(waitFor([&] { return posted == 1; }));
  EXPECT_EQ(names(albums()), (std::vector<std::string>{"All Photos", "Favorites", "Apple", "apple", "Synced",
                                                       "Selfies", "Screenshots"}));

  advance(5);
  ASSERT_TRUE(waitFor([&] { return posted == 2; }));
  // `apple` was taken before the changes, so the same object has to be updated in place: 3 assets
  // and the new one give 4, and "n", created at 4000, sorts last as the newest.
  EXPECT_EQ(apple->count(), 4);
  EXPECT_EQ(assetsOf(apple).lastObject()->localIdentifier(), "n");
  plat::setLogSink(nullptr);
  std::lock_guard lock(logMutex);
  // A set drops order and repeats, so the checks below ask just whether a line was logged at least
  // once.
  const std::set<std::string> lines(logged.begin(), logged.end());
  EXPECT_TRUE(lines.count("Something changed in album: Beach"));
  EXPECT_TRUE(lines.count("Album deleted: Beach"));
  // A smart album sees the new photo only through its fetched assets.
  EXPECT_TRUE(lines.count("Something changed in album: Apple"));
  EXPECT_TRUE(lines.count("Assets changed in album: All Photos"));
}

TEST_F(AlbumTest, ThumbnailComesFromTheFirstAssetUntilOpenedThenFromTheLast) {
  useLibrary(kLibrary);
  const auto list = albums();
  const auto thumbnail = [](const std::shared_ptr<KPAlbum>& album) {
    using Answer = std::optional<plat::graphics::Image>;
    // The lambda holds the album by value, which keeps it alive until its answer comes.
    return answerOf<Answer>([album](auto reply) {
      album->queryThumbnailWithResultBlock([reply](const Answer& image) { reply(image); });
    });
  };

  const auto apple = list[2];
  const auto first = thumbnail(apple);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pixelAt(1, 1).r, 255);
  // Fetching the assets is the switch: "Apple" runs r, g, b, so its thumbnail goes from red to
  // blue.
  assetsOf(apple);
  const auto last = thumbnail(apple);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->pixelAt(1, 1).b, 255);
  // An empty smart album gives none, for good.
  EXPECT_FALSE(thumbnail(list[1]));
  EXPECT_FALSE(thumbnail(list[1]));
}

TEST_F(AlbumTest, QueriesDuringLibraryChangesSeeWholeLists) {
  std::string changes;
  // Odd steps make r a favourite and even steps g, so something changes at each step while the
  // titles stay the same. A list with other names can then only be one seen half built.
  for (int i = 1; i <= 20; ++i) {
    changes += (i > 1 ? "," : "") + std::string(R"({"at": )") + std::to_string(i) +
               (i % 2 ? R"(, "favorite": ["r"]})" : R"(, "favorite": ["g"]})");
  }
  useLibrary(R"({"assets": [{"id": "r", "width": 4, "height": 4}, {"id": "g", "width": 4, "height": 4}],
                 "albums": [{"id": "x", "title": "X", "assets": ["r"]}], "changes": [)" +
             changes + "]}");
  const auto expected = names(albums());
  // Opened albums hold fetched assets, which gives the later changes something to replace.
  for (const auto& album : albums()) assetsOf(album);
  std::atomic<int> answered{0};
  std::atomic<int> wrong{0};
  for (int step = 0; step < 20; ++step) {
    // Ten queries go out just before time moves, so they can overlap the change; 20 steps of 10
    // make the 200 awaited below.
    for (int i = 0; i < 10; ++i) {
      manager->queryAlbumsWithResultBlock([&](const KPPhotoLibraryManager::Albums& list) {
        // `wrong` is raised before `answered`, so once `answered` reaches 200 no mismatch is still
        // uncounted.
        if (names(list) != expected) ++wrong;
        ++answered;
      });
    }
    advance(1);
  }
  ASSERT_TRUE(waitFor([&] { return answered == 200; }));
  EXPECT_EQ(wrong, 0);
}

}  // namespace
