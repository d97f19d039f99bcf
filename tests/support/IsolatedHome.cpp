/*
 * Redirects the home, XDG and data folder variables into a temporary folder, and checks that the
 * folders in use lie outside the real homes. The real homes are worked out once and kept, so they
 * must be read before the constructor changes HOME. refusal() then compares folders with them
 * after resolving both sides.
 */
#include "support/IsolatedHome.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

fs::path resolved(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error) return folder.lexically_normal();
  // weakly_canonical follows links in the part of the path that exists and accepts a missing tail,
  // so folders not yet created can be checked too.
  fs::path canonical = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : canonical;
}

bool isWithin(const fs::path& folder, const fs::path& base) {
  // Compares whole path components, so /home/ab is not within /home/a, as a plain string prefix
  // would have it.
  return std::mismatch(base.begin(), base.end(), folder.begin(), folder.end()).first == base.end();
}

fs::path userDatabaseHome() {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  return found->pw_dir;
}

}  // namespace

const std::vector<fs::path>& IsolatedHome::realHomes() {
  static const std::vector<fs::path> homes = [] {
    std::vector<fs::path> found;
    for (const fs::path& home : {userDatabaseHome(), fs::path(getenv("HOME") ? getenv("HOME") : "")}) {
      // A home of "/" would contain every absolute path and so refuse any folder.
      if (home.empty() || home == "/") continue;
      found.push_back(resolved(home));
    }
    return found;
  }();
  return homes;
}

std::string IsolatedHome::refusalOf(const fs::path& folder, const std::vector<fs::path>& homes) {
  const fs::path where = resolved(folder);
  for (const fs::path& home : homes) {
    if (isWithin(where, resolved(home))) {
      return "the data folder " + folder.string() + " resolves to " + where.string() + ", inside the home " +
             home.string() + "; tests must not read or write the user's files";
    }
  }
  return {};
}

IsolatedHome::IsolatedHome() {
  realHomes();  // taken before HOME changes below
  const std::array<std::pair<const char*, fs::path>, 5> folders{{
      {"HOME", root() / "home"},
      {"XDG_DATA_HOME", root() / "home" / ".local" / "share"},
      {"XDG_CONFIG_HOME", root() / "home" / ".config"},
      {"XDG_CACHE_HOME", root() / "home" / ".cache"},
      {plat::Paths::kDataDirectoryVariable.data(), root() / "data"},
  }};
  for (const auto& [name, folder] : folders) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The final 1 overwrites a value already set; without it HOME would keep naming the real home.
    setenv(name, folder.c_str(), 1);
  }
}

std::string IsolatedHome::refusal() const {
  for (const fs::path& folder :
       {root(), plat::Paths::libraryDirectory().parent_path(), plat::Paths::temporaryDirectory()}) {
    if (std::string reason = refusalOf(folder, realHomes()); !reason.empty()) return reason;
  }
  return {};
}

}  // namespace testsupport
