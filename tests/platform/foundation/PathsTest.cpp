#include "platform/foundation/Paths.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class PathsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Paths::setDataDirectory({});
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void setVariable(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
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
  for (const char* name : {"Library", "Documents", "group.vorandelData", "tmp"}) {
    EXPECT_TRUE(fs::is_directory(root / name)) << name;
  }
  Paths::setDataDirectory({});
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

TEST_F(PathsTest, TemporaryFolderIsPrivateAndNotTakenOverByAPlantedLink) {
  setVariable("VORANDEL_DATA_DIR", std::nullopt);
  setVariable("TMPDIR", dir.path().string());
  fs::path expected = dir / ("vorandel-" + std::to_string(getuid()));
  EXPECT_EQ(Paths::temporaryDirectory(), expected);
  struct stat info {};
  ASSERT_EQ(lstat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);

  testsupport::TempDir other;
  setVariable("TMPDIR", other.path().string());
  fs::path planted = other / ("vorandel-" + std::to_string(getuid()));
  fs::create_directory_symlink(dir / "attacker", planted);
  fs::path chosen = Paths::temporaryDirectory();
  EXPECT_NE(chosen, planted);
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_FALSE(fs::exists(dir / "attacker"));
  fs::remove_all(chosen);
}

}  // namespace
}  // namespace plat
