#pragma once

// Exclusive use of a data folder by one process: an advisory lock (flock) on
// a file inside it, held for as long as the object lives. A second process,
// or a second lock in the same process, is refused at once and never waits.
// The lock file stays behind, empty; the kernel releases the lock when the
// holder closes it or dies, so a crash never leaves the folder locked.

#include <filesystem>
#include <optional>

namespace plat {

class DataFolderLock {
 public:
  static constexpr const char* kLockFileName = ".dataFolderLock";

  // Nothing when another holder has the folder (unlogged: the caller says
  // what it does instead), or when locking fails otherwise (logged). A
  // folder in which the lock file can be neither made nor opened cannot be
  // written by anyone: it is answered with a lock that holds nothing
  // (logged as a warning).
  static std::optional<DataFolderLock> acquire(const std::filesystem::path& folder);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int descriptor) : descriptor_(descriptor) {}
  void release() noexcept;

  int descriptor_ = -1;
};

}  // namespace plat
