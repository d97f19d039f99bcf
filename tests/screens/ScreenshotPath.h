#pragma once

#include <filesystem>
#include <string>

namespace screenstest {

// Where the screens' tests leave their screenshots.
inline std::filesystem::path shot(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots" / "screens";
  std::filesystem::create_directories(folder);
  return folder / name;
}

}  // namespace screenstest
