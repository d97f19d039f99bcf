#pragma once

#include <filesystem>

namespace testsupport {

// A fresh, empty folder under the system temporary folder, removed with
// everything in it when the object goes away. Every test that touches files
// uses its own, so tests can run in parallel and leave nothing behind.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder (not created).
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
