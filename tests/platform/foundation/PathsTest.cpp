/*
 * Checks where the library, documents, group container and temporary folders lie: under the folder
 * given to setDataDirectory first, then under VORANDEL_DATA_DIR, then XDG_DATA_HOME, then HOME.
 * Environment variables and the data folder belong to the whole process, so tests change variables
 * through setVariable, and TearDown undoes the changes.
 */
#include "platform/foundation/Paths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
// These tests check the defaults, so no data folder is set while they run.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override { Paths::setDataDirectory({}); }
  void TearDown() override {
    Paths::setDataDirectory({});
    for (const auto& [name, value] : saved_) {
      // An empty optional means the variable did not exist before. It is unset again, since
      // setting it to an empty text would leave it defined.
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void setVariable(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name saves the old value. A test that sets XDG_DATA_HOME to
    // "first" and then "second" would otherwise restore "first".
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      // The text is copied at once, because the pointer from getenv may not survive the setenv or
      // unsetenv that follows.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  testsupport::TempDir dir;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(PathsTest, DataDirectoryMovesEverythingAndWinsOverTheEnvironment) {
  setVariable("VORANDEL_DATA_DIR", (dir / "from-env").string());
  Paths::setDataDirectory(dir / "from-option");
  fs::path root = dir / "from-option";
  EXPECT_EQ(Paths::libraryDirectory(), root / "Library");
  EXPECT_EQ(Paths::documentsDirectory(), root / "Documents");
  EXPECT_EQ(Paths::groupContainerDirectory(), root / "group.vorandelData");
  EXPECT_EQ(Paths::temporaryDirectory(), root / "tmp");
  // The test itself creates none of these folders, so they exist only if asking for a path makes
  // its folder.
  for (const char* name : {"Library", "Documents", "group.vorandelData", "tmp"}) {
    EXPECT_TRUE(fs::is_directory(root / name)) << name;
  }
  Paths::setDataDirectory({});
  // The answer changes as soon as the option is cleared, so a path from an earlier call must not
  // be remembered.
  EXPECT_EQ(Paths::libraryDirectory(), dir / "from-env" / "Library");
}

TEST_F(PathsTest, DefaultsFollowXdgAndHome) {
  setVariable("VORANDEL_DATA_DIR", std::nullopt);
  setVariable("XDG_DATA_HOME", (dir / "xdg").string());
  EXPECT_EQ(Paths::libraryDirectory(), dir / "xdg" / "vorandel" / "Library");
  EXPECT_EQ(Paths::groupContainerDirectory(), dir / "xdg" / "vorandel" / "group.vorandelData");
  setVariable("XDG_DATA_HOME", std::nullopt);
  setVariable("HOME", (dir / "home").string());
  EXPECT_EQ(Paths::documentsDirectory(), dir / "home" / ".local" / "share" / "vorandel" / "Documents");
  EXPECT_TRUE(fs::is_directory(dir / "home" / ".local" / "share" / "vorandel" / "Documents"));
}

// Temporary files belong to their data folder, so that two data folders
// never share them and the start clears only its own.
TEST_F(PathsTest, TemporaryFilesStayInsideTheirDataFolder) {
  setVariable("VORANDEL_DATA_DIR", std::nullopt);
  setVariable("TMPDIR", (dir / "system-tmp").string());
  setVariable("XDG_DATA_HOME", (dir / "first").string());
  EXPECT_EQ(Paths::temporaryDirectory(), dir / "first" / "vorandel" / "tmp");
  setVariable("XDG_DATA_HOME", (dir / "second").string());
  EXPECT_EQ(Paths::temporaryDirectory(), dir / "second" / "vorandel" / "tmp");
  // TMPDIR names a folder that nobody has made; its absence shows that the temporary path never
  // went through it.
  EXPECT_FALSE(fs::exists(dir / "system-tmp"));
}

}  // namespace
}  // namespace plat
