/*
 * Exercises a disk-backed cache of web answers, keyed by URL, through its public calls and through
 * the two property list files it writes, one for data and one for dates. Each test builds caches
 * on a clock that reads the fixture's `now`, so moving `now` ages entries without waiting. Several
 * tests build a second cache on the same folder, because construction is the moment when expired
 * entries are pruned. The files are also read and edited directly, to tell a missed lookup from an
 * entry that is really gone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/oZCommon.h"
#include "io/stock/KPURLDataCache.h"
#include "io/stock/KPURLDataCacheUnsplash.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TempDir.h"

namespace {

constexpr double kCacheHour = 3600;
// The key is the first parameter here, so dropping it must keep the `?`, the order of the rest and
// the `%20` as written.
const std::string kPageURL = "https://api.test/api/?key=SECRET-1&q=red%20car&per_page=50&page=1";

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string fileText(const std::filesystem::path& path) {
  // `istreambuf_iterator` keeps whitespace. A file that cannot be opened reads as an empty text,
  // so a search that finds nothing does not show that the file exists.
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and with
// `now` back at its first value.
class StockCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Paths::setDataDirectory(folder.path()); }
  void TearDown() override { plat::Paths::setDataDirectory({}); }

  KPURLDataCache::DateSource clock() {
    // Reads `now` at each call instead of copying it, so `advanceHours` also ages entries of
    // caches made earlier. The returned function must not outlive the fixture.
    return [this] { return now; };
  }
  void advanceHours(double hours) { now.secondsSinceReferenceDate += hours * kCacheHour; }

  testsupport::TempDir folder;
  // 10:00 on some day.
  plat::Date now{800000000.0 + 10 * kCacheHour};
};

TEST_F(StockCacheTest, AnAnswerIsFreshUntilTwentyFourWholeHoursHavePassed) {
  struct Case {
    double hoursLater;
    int64_t count;
    bool hit;
  };
  // The count is the whole hours passed plus one, and a hit needs a count of at most 24: 23 h 59
  // min gives 23 + 1 = 24 and hits, while exactly 24 h gives 25 and misses.
  const Case cases[] = {
      {0, 1, true},    {59.0 / 60, 1, true}, {1, 2, true}, {23 + 59.0 / 60, 24, true},
      {24, 25, false}, {30, 31, false},
  };
  for (const auto& c : cases) {
    const plat::Date stored = now;
    KPURLDataCache cache(clock());
    cache.updateDataForURL(kPageURL, bytesOf("{}"));
    const plat::Date before = now;
    advanceHours(c.hoursLater);
    EXPECT_EQ(KPURLDataCache::hoursBetweenAnd(stored, now), c.count) << c.hoursLater;
    EXPECT_EQ(cache.getDataForURL(kPageURL).has_value(), c.hit) << c.hoursLater;
    // All rounds share the folder and the clock, so the date goes back before the next cache is
    // made. Otherwise the offsets would add up from round to round.
    now = before;
  }
}

TEST_F(StockCacheTest, EntriesAreKeyedWithoutTheKeyAndStoredWhole) {
  KPURLDataCache cache(clock());
  cache.updateDataForURL(kPageURL, bytesOf(R"({"total": 3})"));
  EXPECT_EQ(cache.entryKeyForURL(kPageURL), "https://api.test/api/?q=red%20car&per_page=50&page=1");
  EXPECT_EQ(cache.getDataForURL(kPageURL), bytesOf(R"({"total": 3})"));
  // Another key asks for the same page.
  EXPECT_TRUE(cache.getDataForURL("https://api.test/api/?key=OTHER&q=red%20car&per_page=50&page=1"));
  EXPECT_FALSE(cache.getDataForURL("https://api.test/api/?key=SECRET-1&q=red%20car&per_page=50&page=2"));
  for (const auto& file : {cache.dataFilePath(), cache.dateFilePath()}) {
    EXPECT_EQ(file, oZCommon::getLibraryPathForFileForSession(file.filename().string(), false));
    // The whole text is searched, so the key may appear neither in an entry's name nor in its
    // value.
    EXPECT_EQ(fileText(file).find("SECRET"), std::string::npos) << file;
    const auto stored = plat::PropertyList::read(file);
    ASSERT_TRUE(stored && stored->isDictionary());
    ASSERT_TRUE(stored->find("https://api.test/api/?q=red%20car&per_page=50&page=1"));
    // Values are strings in both files, the dates included. The undecodable date test below relies
    // on that when it swaps in a string of its own.
    EXPECT_TRUE(stored->find("https://api.test/api/?q=red%20car&per_page=50&page=1")->isString());
  }
  EXPECT_EQ(cache.dataFilePath().filename(), "pixabayURLDataMap");
  EXPECT_EQ(cache.dateFilePath().filename(), "pixabayURLDateMap");

  KPURLDataCacheUnsplash unsplash(clock());
  EXPECT_EQ(unsplash.dataFilePath().filename(), "unsplashURLDataMap");
  EXPECT_EQ(unsplash.entryKeyForURL("https://u.test/photos/?client_id=abc&content_filter=high&page=2"),
            "https://u.test/photos/?content_filter=high&page=2");
  // The page was stored just now, so age cannot explain the miss; the two classes use different
  // file names in the same folder.
  EXPECT_FALSE(unsplash.getDataForURL(kPageURL)) << "one service never reads the other's answers";
}

TEST_F(StockCacheTest, CreatingACachePrunesExpiredEntriesWhenBothFilesExist) {
  {
    // The inner scope ends this cache before the next one is made, so the later one can only learn
    // of the entries from the files.
    KPURLDataCache cache(clock());
    cache.updateDataForURL("https://a.test/?page=1", bytesOf("old"));
    advanceHours(12);
    cache.updateDataForURL("https://a.test/?page=2", bytesOf("new"));
  }
  // Page 1 is now 12 + 13 = 25 hours old and page 2 is 13 hours old, so the constructor below
  // drops only the first.
  advanceHours(13);
  KPURLDataCache cache(clock());
  for (const auto& file : {cache.dataFilePath(), cache.dateFilePath()}) {
    const auto stored = plat::PropertyList::read(file);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->find("https://a.test/?page=1")) << file;
    EXPECT_TRUE(stored->find("https://a.test/?page=2")) << file;
  }

  // With the data file gone, lookups miss, creation prunes nothing, and the
  // next update makes the file again.
  std::filesystem::remove(cache.dataFilePath());
  // At 13 hours page 2 is still fresh by its date; it misses only because its data is gone.
  EXPECT_FALSE(cache.getDataForURL("https://a.test/?page=2"));
  advanceHours(48);
  KPURLDataCache later(clock());
  // Page 2 is 13 + 48 = 61 hours old by now, yet its date remains, since pruning needs both files.
  EXPECT_TRUE(plat::PropertyList::read(later.dateFilePath())->find("https://a.test/?page=2"));
  later.updateDataForURL("https://a.test/?page=3", bytesOf("x"));
  EXPECT_EQ(later.getDataForURL("https://a.test/?page=3"), bytesOf("x"));
}

TEST_F(StockCacheTest, AnEntryWhoseDateDoesNotDecodeIsExpired) {
  KPURLDataCache cache(clock());
  cache.updateDataForURL("https://a.test/?page=1", bytesOf("answer"));
  auto dates = *plat::PropertyList::read(cache.dateFilePath());
  // Only the date is replaced and the clock stands still, so neither missing data nor age can
  // cause the miss that follows.
  dates.getDictionary()->set("https://a.test/?page=1", std::string("bm90IGFuIGFyY2hpdmU="));
  ASSERT_TRUE(plat::PropertyList::write(dates, cache.dateFilePath()));
  EXPECT_FALSE(cache.getDataForURL("https://a.test/?page=1"));
  KPURLDataCache pruning(clock());
  EXPECT_FALSE(plat::PropertyList::read(pruning.dataFilePath())->find("https://a.test/?page=1"));
}

TEST_F(StockCacheTest, UpdatesFromManyThreadsAreAllKept) {
  KPURLDataCache cache(clock());
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // `i` is captured by value because the loop changes it while threads run. `now` has no lock,
    // so nothing may move it before the joins.
    threads.emplace_back([&cache, i] {
      for (int page = 0; page < 5; ++page)
        cache.updateDataForURL("https://a.test/?t=" + std::to_string(i) + "&page=" + std::to_string(page),
                               bytesOf(std::to_string(i * 10 + page)));
    });
  }
  for (auto& thread : threads) thread.join();
  // All 40 entries hold different values, such as 34 for thread 3 and page 4, so a lost update and
  // a mixed-up one both show.
  for (int i = 0; i < 8; ++i) {
    for (int page = 0; page < 5; ++page) {
      EXPECT_EQ(
          cache.getDataForURL("https://a.test/?t=" + std::to_string(i) + "&page=" + std::to_string(page)),
          bytesOf(std::to_string(i * 10 + page)));
    }
  }
}

}  // namespace
