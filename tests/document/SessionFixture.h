#pragma once

// Session folders made by hand in a fresh data folder, with the history
// file's and the folder's modification times under the test's control.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/oZCommon.h"
#include "document/KPIDManager.h"
#include "platform/foundation/Paths.h"
#include "support/TempDir.h"

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(temp.path());
    oZCommon::setSessionFolder("");
    oZCommon::setRedirectDir({});
    KPIDManager::getIDManager().reset();
    data = oZCommon::getLibraryFolder(false);
  }
  void TearDown() override {
    oZCommon::setSessionFolder("");
    KPIDManager::getIDManager().reset();
    plat::Paths::setDataDirectory({});
  }

  // A fixed moment in the past, `seconds` after November 2023.
  static std::filesystem::file_time_type at(int seconds) {
    return std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000 + seconds)));
  }

  static void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A session folder whose history file dates from `historyTime` and whose
  // folder from `folderTime`.
  std::filesystem::path makeSession(const std::string& name, int historyTime, bool marked,
                                    int folderTime = 0) const {
    const auto folder = data / name;
    std::filesystem::create_directories(folder);
    writeFile(folder / "historyFile", "history of " + name);
    if (marked) writeFile(folder / "mark", "");
    std::filesystem::last_write_time(folder / "historyFile", at(historyTime));
    std::filesystem::last_write_time(folder, at(folderTime));
    return folder;
  }

  // Every entry below `folder` with its bytes ("<dir>" for folders).
  static std::map<std::string, std::string> contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string relative = entry.path().lexically_relative(folder).string();
      found[relative] = entry.is_directory() ? "<dir>" : readFile(entry.path());
    }
    return found;
  }

  testsupport::TempDir temp;
  std::filesystem::path data;
};
