/*
 * Exercises the per-key ID counters of the process-wide KPIDManager and the property list file
 * each session keeps them in. Requests advance counters in memory; serialize writes them to the
 * current session's folder and deserialize replaces them with what that folder holds. Since the
 * manager outlives a test, the fixture points it at a temporary folder and resets it before and
 * after. The cases cover damaged files, the top of the int32 range and requests from several
 * threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "core/oZCommon.h"
#include "document/KPIDManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TempDir.h"

using plat::Value;

namespace {

class IDManagerTest : public ::testing::Test {
 protected:
  // The folders are set before the reset because reset also deletes the current session's counter
  // file, so it has to act on the temporary folder.
  void SetUp() override {
    plat::Paths::setDataDirectory(folder.path());
    oZCommon::setRedirectDir({});
    oZCommon::setSessionFolder("SESSION-A");
    KPIDManager::getIDManager().reset();
  }
  // The reset comes first, while the paths still lead into the temporary folder.
  void TearDown() override {
    KPIDManager::getIDManager().reset();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  // Worked out on each call, so the path follows a change of session folder within a test.
  static std::filesystem::path counterFile() {
    return oZCommon::getLibraryPathForFileForSession(KPIDManager::kFileName, true);
  }

  static KPIDManager& ids() { return KPIDManager::getIDManager(); }

  testsupport::TempDir folder;
};

}  // namespace

TEST_F(IDManagerTest, FreshSessionCountsFromZeroAndKeepsTheNextIDInItsFile) {
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 0);
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 1);
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 2);
  EXPECT_EQ(ids().getNextIDForKey("otherKey"), 0);
  EXPECT_FALSE(std::filesystem::exists(counterFile()));  // asking writes nothing

  ASSERT_TRUE(ids().serialize());
  EXPECT_EQ(counterFile().parent_path().filename(), "SESSION-A");
  const auto stored = plat::PropertyList::read(counterFile());
  ASSERT_TRUE(stored.has_value());
  // The file holds the next ID to hand out, not the last one used: requests 0, 1 and 2 store 3.
  EXPECT_EQ(*stored, Value::dictionary({{"layerID", 3}, {"otherKey", 1}}));

  ids().reset();
  EXPECT_FALSE(std::filesystem::exists(counterFile()));
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 0);
}

TEST_F(IDManagerTest, ReopeningASessionContinuesItsCounters) {
  for (int i = 0; i < 5; ++i) ids().getNextIDForKey(KPIDManager::kLayerIDKey);
  ASSERT_TRUE(ids().serialize());

  oZCommon::setSessionFolder("SESSION-B");
  EXPECT_TRUE(ids().deserialize());  // no file: no counters
  // Session A's counter stood at 5 in memory. Getting 0 here shows that a missing file clears the
  // counters instead of leaving the old session's.
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 0);

  oZCommon::setSessionFolder("SESSION-A");
  EXPECT_TRUE(ids().deserialize());
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 5);
}

TEST_F(IDManagerTest, UnusableCounterFilesAreLoggedAndLeftOut) {
  struct Case {
    const char* name;
    Value stored;
    bool usable;
    int32_t nextLayerID;
  };
  const Case cases[] = {
      {"not a dictionary", Value::array({1, 2}), false, 0},
      {"counter as string", Value::dictionary({{"layerID", "7"}}), true, 0},
      {"negative counter", Value::dictionary({{"layerID", -3}}), true, 0},
      {"counter beyond int32", Value::dictionary({{"layerID", int64_t{1} << 40}}), true, 0},
      {"good counter beside a bad one", Value::dictionary({{"junk", 1.5}, {"layerID", 42}}), true, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::PropertyList::write(c.stored, counterFile()));
    // The request below moves the counter, so a following case that expects 0 also proves that
    // deserialize dropped the previous counters.
    EXPECT_EQ(ids().deserialize(), c.usable);
    EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), c.nextLayerID);
  }

  // Three bytes are no readable property list. The last case left the counter at 43, so the 0
  // below shows that a failed read clears it too.
  std::filesystem::resize_file(counterFile(), 3);
  EXPECT_FALSE(ids().deserialize());
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 0);
}

TEST_F(IDManagerTest, CounterStopsAtTheTopOfItsRange) {
  ASSERT_TRUE(plat::PropertyList::write(Value::dictionary({{"layerID", INT32_MAX - 1}}), counterFile()));
  ASSERT_TRUE(ids().deserialize());
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), INT32_MAX - 1);
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), INT32_MAX);
  // At the top the counter repeats INT32_MAX instead of overflowing, so IDs are unique only below
  // it.
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), INT32_MAX);
}

TEST_F(IDManagerTest, RaisingMovesTheCounterOnlyForwardsInOneStep) {
  EXPECT_TRUE(ids().raiseCounterAbove(KPIDManager::kLayerIDKey, 6));
  EXPECT_FALSE(ids().raiseCounterAbove(KPIDManager::kLayerIDKey, 3));
  // The counter was put at 6 + 1 = 7, and the refused raise to 3 did not pull it back.
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), 7);
  // A stored ID at the top of the range must not cost billions of requests.
  EXPECT_TRUE(ids().raiseCounterAbove(KPIDManager::kLayerIDKey, INT32_MAX));
  EXPECT_EQ(ids().getNextIDForKey(KPIDManager::kLayerIDKey), INT32_MAX);
}

TEST_F(IDManagerTest, IDsAskedFromManyThreadsAreUnique) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  // Sized before the threads start: each thread appends only to its own inner vector, and the
  // outer one is not reallocated meanwhile.
  std::vector<std::vector<int32_t>> taken(kThreads);
  {
    // The jthreads join when this block ends, so the results are read only after the last request.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&taken, t] {
        for (int i = 0; i < kPerThread; ++i)
          taken[static_cast<std::size_t>(t)].push_back(
              KPIDManager::getIDManager().getNextIDForKey(KPIDManager::kLayerIDKey));
      });
    }
  }
  std::set<int32_t> all;
  for (const auto& ids : taken) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
  // 8 * 500 = 4000 distinct IDs with 3999 as the highest means that none was skipped either.
  EXPECT_EQ(*all.rbegin(), kThreads * kPerThread - 1);
}
