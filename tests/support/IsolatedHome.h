#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testsupport {

// Keeps a test program away from the user's files. Made first in main(),
// before any thread starts, since it sets environment variables: HOME, the
// XDG data, config and cache folders and the data folder variable all point
// into one fresh temporary folder, removed with the object. Each test then
// gets a data folder of its own under it (FreshDataFolderPerTest).
class IsolatedHome {
 public:
  IsolatedHome();
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

  const std::filesystem::path& root() const { return root_.path(); }

  // Why the program must not start: a folder it would keep data in resolves
  // under one of the real homes. Empty when all is well.
  std::string refusal() const;

  // The homes of the user running the tests: the one the user database
  // names and the one HOME named when the program started.
  static const std::vector<std::filesystem::path>& realHomes();
  // Why `folder` may not hold a test's data (it is one of `homes` or under
  // one, after links are followed); empty when it may.
  static std::string refusalOf(const std::filesystem::path& folder,
                               const std::vector<std::filesystem::path>& homes);

 private:
  TempDir root_;
};

}  // namespace testsupport
