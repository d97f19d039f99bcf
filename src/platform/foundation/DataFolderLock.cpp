#include "platform/foundation/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/foundation/Log.h"

namespace plat {

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kLockFileName;
  int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // flock needs no write access: a lock file in a folder made read-only later still locks.
  if (descriptor < 0) descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    // No one can write into such a folder, so no one can spoil another's files in it.
    logWarning("The data folder {} cannot be locked ({}); it is used unlocked", folder.string(),
               std::strerror(errno));
    return DataFolderLock(-1);
  }
  DataFolderLock lock(descriptor);
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    // Held by another process: what follows (files handed to it, or a
    // refusal) is the caller's to say.
    if (errno != EWOULDBLOCK)
      logError("The data folder {} cannot be locked: {}", folder.string(), std::strerror(errno));
    return std::nullopt;
  }
  return lock;
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  release();
}

void DataFolderLock::release() noexcept {
  // Closing the descriptor drops the lock.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace plat
