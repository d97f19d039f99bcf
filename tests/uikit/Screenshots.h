#pragma once

// Where the kit's tests leave their screenshots for people to look at: a
// folder of their own beside the test program, one file per test.

#include <filesystem>
#include <string>

namespace uikittest {

inline std::filesystem::path screenshotPath(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots" / "uikit";
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

}  // namespace uikittest
