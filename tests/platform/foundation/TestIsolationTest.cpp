// No test reads or writes the user's files: each runs in a data folder no
// other test has used, outside the real home, and the test programs refuse
// to start when the data folder would resolve inside it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/Paths.h"
#include "support/IsolatedHome.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::IsolatedHome;

// Checks the data folder of the running test; each of the two tests below
// also checks that the other's folder, if it ran first, is not this one.
void expectAFreshFolderOutsideTheHome() {
  static std::optional<fs::path> earlier;
  const fs::path data = plat::Paths::libraryDirectory().parent_path();
  EXPECT_EQ(IsolatedHome::refusalOf(data, IsolatedHome::realHomes()), "");
  EXPECT_EQ(IsolatedHome::refusalOf(getenv("HOME"), IsolatedHome::realHomes()), "");
  EXPECT_TRUE(fs::is_empty(plat::Paths::libraryDirectory())) << data;
  EXPECT_TRUE(fs::is_empty(plat::Paths::documentsDirectory())) << data;
  if (earlier) {
    EXPECT_NE(*earlier, data);
  }
  std::ofstream(plat::Paths::libraryDirectory() / "left-by-a-test") << "x";
  earlier = data;
}

TEST(TestIsolation, EveryTestStartsInAnEmptyDataFolderOutsideTheHome) {
  expectAFreshFolderOutsideTheHome();
}

TEST(TestIsolation, NoTestSeesWhatAnotherLeft) {
  expectAFreshFolderOutsideTheHome();
}

TEST(TestIsolation, AFolderThatResolvesInsideTheHomeIsRefused) {
  testsupport::TempDir place;
  const fs::path home = place / "home" / "someone";
  fs::create_directories(home / ".local");
  fs::create_directory_symlink(home / ".local", place / "link-into-home");
  struct Case {
    fs::path folder;
    bool refused;
  };
  for (const Case& c :
       {Case{home, true}, Case{home / ".local/share/vorandel", true},
        Case{place / "home/someone/../someone/data", true}, Case{place / "link-into-home/data", true},
        Case{place / "home/someone-else/data", false}, Case{place / "elsewhere", false}}) {
    EXPECT_EQ(!IsolatedHome::refusalOf(c.folder, {home}).empty(), c.refused) << c.folder;
  }
}

}  // namespace
