/*
 * Exercises KPAppInfo against a property list in a temporary folder and a fake HTTP server, then
 * Atomic under contention. The fixture hands out environments made of a file path, an edition
 * predicate and a URL; versions go in through setters, reach disk on serialize(), and are read
 * back through a second instance or the raw list. The background-removal choice travels
 * separately: a fetch started by reloadInfoOnline() or useEnvironment() changes bgRemoveType()
 * some time later, so the tests that expect a fetched answer poll with a deadline. The stored
 * choice must be set to a known value before the fetch starts, or its end cannot be seen.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/Atomic.h"
#include "core/KPAppInfo.h"
#include "core/oZCommon.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/FakeHttpServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::CannedResponse;

namespace {

// The data directory points into a temporary folder for the length of a test, so an instance built
// from a default Environment also writes there.
class AppInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::Paths::setDataDirectory(temp.path()); }
  void TearDown() override {
    // The session folder is process-wide state; left set, it would change the library paths of
    // whichever test runs next.
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  // Not Kova while constructed (so nothing is fetched then) unless `kova`
  // is set before.
  KPAppInfo::Environment environment(std::string url = {}) {
    // The predicate captures the fixture rather than a copy of the flag, so it reports the value
    // of kova at the moment it is called. An instance holding this environment must not outlive
    // the fixture.
    return {temp / "appInfo", [this] { return kova; }, std::move(url)};
  }

  // The choice once the fetch started by reloadInfoOnline() has ended.
  static KPBGRemovalType choiceAfterReload(KPAppInfo& info) {
    // Service4 acts as the marker for "not finished yet" and is set before the reload so that it
    // cannot overwrite a quick result. An answer that itself chose Service4 would look unfinished
    // and use up the whole 20 seconds.
    info.setBgRemoveType(KPBGRemovalType::Service4);
    info.reloadInfoOnline();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (info.bgRemoveType() == KPBGRemovalType::Service4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // After a timeout this is still Service4, which matches no expected value in the table, so a
    // stuck fetch fails the case instead of hanging the run.
    return info.bgRemoveType();
  }

  testsupport::TempDir temp;
  bool kova = false;
};

}  // namespace

TEST_F(AppInfoTest, VersionsLastInTheFileAndAMissingOneRemovesItsKey) {
  {
    // The inner scope ends this instance before the second one is built, so the second can know
    // the versions only from the file.
    KPAppInfo first(environment());
    EXPECT_EQ(first.lastVersionWhatsNewShown(), std::nullopt);
    EXPECT_EQ(first.lastVersionDISModelLoaded(), std::nullopt);
    first.setLastVersionWhatsNewShown("2.1 (40)");
    first.setLastVersionDISModelLoaded("2.0 (31)");
    ASSERT_TRUE(first.serialize());
  }
  KPAppInfo second(environment());
  EXPECT_EQ(second.lastVersionWhatsNewShown(), "2.1 (40)");
  EXPECT_EQ(second.lastVersionDISModelLoaded(), "2.0 (31)");
  second.setLastVersionWhatsNewShown(std::nullopt);
  ASSERT_TRUE(second.serialize());
  const auto stored = plat::PropertyList::read(temp / "appInfo");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->contains("lastVersionWhatsNewShown"));
  EXPECT_TRUE(stored->contains("lastVersionDISModelLoaded"));
}

TEST_F(AppInfoTest, FileLivesInTheDataFolderRootEvenWithASessionOpen) {
  // With no session both library folders would be the same one, and the two checks at the end
  // would contradict each other.
  oZCommon::setSessionFolder("SESSION");
  KPAppInfo info(KPAppInfo::Environment{});
  info.setLastVersionWhatsNewShown("1");
  ASSERT_TRUE(info.serialize());
  EXPECT_TRUE(fs::exists(oZCommon::getLibraryFolder(false) / "appInfo"));
  EXPECT_FALSE(fs::exists(oZCommon::getLibraryFolder(true) / "appInfo"));
}

TEST_F(AppInfoTest, RemoteSettingChoosesAServiceOnlyForAStringNumberFromZeroToFive) {
  testsupport::FakeHttpServer server;
  // Set before the instances exist, so construction may already fetch. That does no harm to the
  // result: the fetch from the constructor and the one from the reload ask for the same path and
  // get the same answer.
  kova = true;
  struct Case {
    CannedResponse answer;
    KPBGRemovalType expected;
  };
  // Only a quoted number in range selects a service: "2" gives Service2, while the bare number 2,
  // "7" and "-1" give None. The last two rows carry a valid body, so the 404 status or the dropped
  // connection alone must be what rejects them.
  const std::vector<Case> cases = {
      {{.body = R"({"automaskTool": "2", "other": 1})"}, KPBGRemovalType::Service2},
      {{.body = R"({"automaskTool": "5"})"}, KPBGRemovalType::Service5},
      {{.body = R"({"automaskTool": "7"})"}, KPBGRemovalType::None},
      {{.body = R"({"automaskTool": "-1"})"}, KPBGRemovalType::None},
      {{.body = R"({"automaskTool": "two"})"}, KPBGRemovalType::None},
      {{.body = R"({"automaskTool": ""})"}, KPBGRemovalType::None},
      {{.body = R"({"automaskTool": 2})"}, KPBGRemovalType::None},
      {{.body = R"(["automaskTool", "2"])"}, KPBGRemovalType::None},
      {{.body = "not json"}, KPBGRemovalType::None},
      {{.status = 404, .body = R"({"automaskTool": "2"})"}, KPBGRemovalType::None},
      {{.body = R"({"automaskTool": "2"})", .dropConnection = true}, KPBGRemovalType::None},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = "/setting" + std::to_string(i);
    server.on("GET", path, cases[i].answer);
    KPAppInfo info(environment(server.url(path)));
    EXPECT_EQ(choiceAfterReload(info), cases[i].expected) << "case " << i << ": " << cases[i].answer.body;
  }
}

TEST_F(AppInfoTest, NoFetchOutsideTheKovaEditionOrWithoutAnAddress) {
  testsupport::FakeHttpServer server;
  server.on("GET", "/setting", CannedResponse{.body = R"({"automaskTool": "3"})"});
  KPAppInfo classic(environment(server.url("/setting")));
  // Starting from a service other than None shows that the reload clears the choice at once; the
  // check follows without any waiting.
  classic.setBgRemoveType(KPBGRemovalType::Service3);
  classic.reloadInfoOnline();
  EXPECT_EQ(classic.bgRemoveType(), KPBGRemovalType::None);

  kova = true;
  // The edition now allows a fetch, so the empty address is the only thing left to prevent it.
  KPAppInfo unconfigured(environment());
  unconfigured.setBgRemoveType(KPBGRemovalType::Service3);
  unconfigured.reloadInfoOnline();
  EXPECT_EQ(unconfigured.bgRemoveType(), KPBGRemovalType::None);
  EXPECT_TRUE(server.requests().empty());
}

// A new editor state brings its own edition and address to the shared
// instance: the choice follows the latest environment, and the versions in
// memory stay.
TEST_F(AppInfoTest, ANewEnvironmentIsTakenAtOnceAndKeepsTheVersions) {
  testsupport::FakeHttpServer server;
  server.on("GET", "/setting", CannedResponse{.body = R"({"automaskTool": "2"})"});
  // Neither the edition nor an address permits a fetch here, so the single request counted further
  // down belongs to the first useEnvironment() call.
  KPAppInfo info(environment());
  info.setLastVersionWhatsNewShown("3.0 (7)");

  info.setBgRemoveType(KPBGRemovalType::Service4);
  info.useEnvironment({temp / "appInfo", [] { return true; }, server.url("/setting")});
  // The request reaching the server does not mean its answer has been applied, hence the polling
  // that follows.
  ASSERT_TRUE(server.waitForRequests(1, 20));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (info.bgRemoveType() != KPBGRemovalType::Service2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(info.bgRemoveType(), KPBGRemovalType::Service2);

  // The address is valid, but kova is still false, so the choice falls back to None and the
  // request count stays at one.
  info.useEnvironment(environment(server.url("/setting")));
  EXPECT_EQ(info.bgRemoveType(), KPBGRemovalType::None) << "back in the classic edition";
  EXPECT_EQ(server.requests().size(), 1U);
  // The test never calls serialize(), so this value has to come from memory.
  EXPECT_EQ(info.lastVersionWhatsNewShown(), "3.0 (7)");
}

// The model loader records its version from a background queue while the
// main thread reads the versions and writes the file.
TEST_F(AppInfoTest, VersionsWrittenFromAnotherThreadAreReadWhole) {
  KPAppInfo info(environment());
  // Values hold 64 to 127 letters before the number, so the length keeps changing and a
  // half-written string is likely to show. For i = 70 that is 70 letters followed by "70".
  const auto versionNumber = [](int i) { return std::string(64 + i % 64, 'v') + std::to_string(i); };
  constexpr int kWrites = 2000;
  std::thread loader([&] {
    for (int i = 0; i < kWrites; ++i) {
      info.setLastVersionDISModelLoaded(versionNumber(i));
      // The loader saves at 0, 100, 200 and so on, the main thread at 50, 150 and so on, so saves
      // from both sides mix with the writes.
      if (i % 100 == 0) info.serialize();
    }
  });
  int torn = 0;
  for (int i = 0; i < kWrites; ++i) {
    info.setLastVersionWhatsNewShown(versionNumber(i));
    const auto read = info.lastVersionDISModelLoaded();
    // No value is legitimate until the loader's first write. The prefix test uses 64 letters
    // because that is the shortest run a whole value can have.
    if (read && !read->starts_with(std::string(64, 'v'))) ++torn;
    if (i % 100 == 50) info.serialize();
  }
  loader.join();
  EXPECT_EQ(torn, 0);
  // The last periodic saves come at 1900 and 1950, so this one, after the join, is needed to store
  // value 1999: 79 letters and then "1999".
  ASSERT_TRUE(info.serialize());
  const auto stored = plat::PropertyList::read(temp / "appInfo");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["lastVersionDISModelLoaded"].asString(), versionNumber(kWrites - 1));
  EXPECT_EQ((*stored)["lastVersionWhatsNewShown"].asString(), versionNumber(kWrites - 1));
}

// Four threads add 5000 each, so the total is 20000 only if modify() makes reading, adding and
// storing one indivisible step. A get() followed by a separate store could drop increments.
TEST(AtomicTest, ChangesFromSeveralThreadsAreNeverLost) {
  Atomic<int> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) counter.modify([](int& value) { ++value; });
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter.get(), 20000);
}
