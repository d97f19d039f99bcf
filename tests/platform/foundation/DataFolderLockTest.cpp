#include "platform/foundation/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/TempDir.h"

namespace plat {
namespace {

// Whether a separate process could take the lock (its answer is its exit
// code). The child only makes system calls: a lock another thread held at
// the fork (the log's, say) would never be released in it.
bool anotherProcessCanLock(const std::filesystem::path& folder) {
  const std::string path = (folder / DataFolderLock::kLockFileName).string();
  const pid_t child = ::fork();
  if (child == 0) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ::_exit(descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DataFolderLockTest, OneHolderAtATimeUntilTheHolderGoes) {
  testsupport::TempDir folder;
  std::optional<DataFolderLock> first = DataFolderLock::acquire(folder.path());
  ASSERT_TRUE(first);
  EXPECT_FALSE(DataFolderLock::acquire(folder.path())) << "a second lock in the same process";
  EXPECT_FALSE(anotherProcessCanLock(folder.path()));

  // A moved lock still holds the folder.
  std::optional<DataFolderLock> moved(std::move(*first));
  first.reset();
  EXPECT_FALSE(anotherProcessCanLock(folder.path()));

  moved.reset();
  EXPECT_TRUE(anotherProcessCanLock(folder.path()));
  EXPECT_TRUE(DataFolderLock::acquire(folder.path()));
}

TEST(DataFolderLockTest, AFolderNoOneCanWriteIsUsedUnlocked) {
  testsupport::TempDir folder;
  EXPECT_TRUE(DataFolderLock::acquire(folder / "absent"));
}

}  // namespace
}  // namespace plat
