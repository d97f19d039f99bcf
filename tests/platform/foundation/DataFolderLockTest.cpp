#include "platform/foundation/DataFolderLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "support/TempDir.h"

namespace plat {
namespace {

// Whether a separate process could take the lock (its answer is its exit code).
bool anotherProcessCanLock(const std::filesystem::path& folder) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(DataFolderLock::acquire(folder) ? 0 : 1);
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
