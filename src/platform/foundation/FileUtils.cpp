/*
 * Wraps std::filesystem and a few POSIX calls in static helpers that report trouble through what
 * they return, in many cases after logging a line. readText builds on readFile. Copies run from
 * copy through copyEntry to copyFile and copyContents, and move tries a rename before it falls
 * back to copy and remove. No state is kept between calls, so order matters only inside a single
 * operation.
 */
#include "platform/foundation/FileUtils.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace plat {

namespace {

bool logFailure(std::string_view what, const fs::path& path, const std::error_code& error) {
  logWarning("{} {} failed: {}", what, path.string(), error.message());
  return false;
}

// One entry of a copied tree: a folder is made (its contents follow), a link
// copied as a link, a regular file copied.
void copyEntry(const fs::path& from, const fs::path& to, std::error_code& error) {
  // symlink_status looks at the entry itself; following it would turn a link to a folder into a
  // folder and a link to a file into a second file.
  const fs::file_status status = fs::symlink_status(from, error);
  if (error) return;
  if (fs::is_directory(status)) {
    fs::create_directory(to, from, error);
  } else if (fs::is_symlink(status)) {
    fs::copy_symlink(from, to, error);
  } else if (fs::is_regular_file(status)) {
    FileUtils::copyFile(from, to, error);
  } else {
    error = std::make_error_code(std::errc::not_supported);
  }
}

Date dateFromTimespec(const struct timespec& time) {
  return Date::fromUnixSeconds(static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9);
}

}  // namespace

// Asks about the entry itself, so a link whose target is gone still exists here, while isDirectory
// and isRegularFile follow the link and answer false. copy and move thereby notice a dangling link
// at the destination.
bool FileUtils::exists(const fs::path& path) noexcept {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool FileUtils::isDirectory(const fs::path& path) noexcept {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool FileUtils::isRegularFile(const fs::path& path) noexcept {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Checks kind and size before allocating, so an oversized file costs no memory. An empty file
// gives an empty vector, which is not the same answer as nullopt.
std::optional<std::vector<std::uint8_t>> FileUtils::readFile(const fs::path& path,
                                                             std::uintmax_t maxBytes) noexcept {
  try {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      logInfo("No file at {}", path.string());
      return std::nullopt;
    }
    std::uintmax_t size = fs::file_size(path, error);
    if (error || size > maxBytes) {
      logWarning("File {} is unreadable or larger than {} bytes", path.string(), maxBytes);
      return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // read() sets the fail bit when the file ends early, as when it shrank after its size was
    // taken; a partly filled buffer is not returned.
    if (!stream || static_cast<std::uintmax_t>(stream.gcount()) != size) {
      logWarning("File {} could not be read", path.string());
      return std::nullopt;
    }
    return bytes;
  } catch (const std::exception& exception) {
    logWarning("File {} could not be read: {}", path.string(), exception.what());
    return std::nullopt;
  }
}

std::optional<std::string> FileUtils::readText(const fs::path& path, std::uintmax_t maxBytes) noexcept {
  auto bytes = readFile(path, maxBytes);
  if (!bytes) return std::nullopt;
  try {
    return std::string(bytes->begin(), bytes->end());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool FileUtils::createDirectories(const fs::path& path) noexcept {
  std::error_code error;
  fs::create_directories(path, error);
  // What stands at the path now decides the answer, not what create_directories reported, so a
  // folder that was there already counts as success.
  if (fs::is_directory(path, error)) return true;
  return logFailure("Creating folder", path, error);
}

bool FileUtils::remove(const fs::path& path) noexcept {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) return logFailure("Removing", path, error);
  return true;
}

bool FileUtils::copy(const fs::path& from, const fs::path& to) noexcept {
  std::error_code error;
  if (exists(to)) {
    logWarning("Copying {} failed: {} exists", from.string(), to.string());
    return false;
  }
  copyEntry(from, to, error);
  // Only a real folder is walked; a link to one has just been copied as a link. The iterator
  // yields a folder before its contents, so parents come first. With from = /a/b and to = /x, the
  // entry /a/b/c/d has the relative path c/d and goes to /x/c/d.
  if (!error && fs::is_directory(fs::symlink_status(from, error))) {
    fs::recursive_directory_iterator it(from, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error))
      copyEntry(it->path(), to / it->path().lexically_relative(from), error);
  }
  if (error) return logFailure("Copying", from, error);
  return true;
}

bool FileUtils::copyFile(const fs::path& from, const fs::path& to, std::error_code& error) noexcept {
  // Reads errno at once, before closing a descriptor can overwrite it.
  const auto systemError = [&error] {
    error.assign(errno, std::generic_category());
    return false;
  };
  const FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!source || ::fstat(source.get(), &status) != 0) return systemError();
  // The check is made on the open descriptor, so the file examined is the file copied.
  if (!S_ISREG(status.st_mode)) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  // O_EXCL refuses an existing destination in the same step that creates the file. Past this point
  // the file at `to` was made by this call, which is why the failure path may delete it.
  FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
  if (!target) return systemError();
  error = copyContents(source.get(), target.get());
  // Closing can report a write error that was held back, so its result counts too. reset() stands
  // first in the condition so that the target is closed even after a failed copy; the earlier
  // error is then kept.
  if (target.reset() != 0 && !error) error.assign(errno, std::generic_category());
  if (!error) return true;
  std::error_code ignored;
  fs::remove(to, ignored);
  return false;
}

std::error_code FileUtils::copyContents(int fromDescriptor, int toDescriptor) noexcept {
  std::vector<char> buffer(1u << 20);
  for (;;) {
    const ssize_t got = ::read(fromDescriptor, buffer.data(), buffer.size());
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    // A short write is followed by one that says why it stopped.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(toDescriptor, buffer.data() + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return {errno, std::generic_category()};
      // With got = 1000 and a write of 600, done becomes 600 and the next write sends the last
      // 400.
      done += put;
    }
  }
}

bool FileUtils::move(const fs::path& from, const fs::path& to) noexcept {
  std::error_code error;
  // A rename silently replaces an existing file, so the destination is checked first.
  if (!exists(from) || exists(to)) {
    logWarning("Moving {} to {} failed: source missing or destination exists", from.string(), to.string());
    return false;
  }
  fs::rename(from, to, error);
  if (!error) return true;
  // A rename cannot cross file systems; that one error leads on to copy and remove, any other ends
  // the move.
  if (error != std::errc::cross_device_link) return logFailure("Moving", from, error);
  if (!copy(from, to)) return false;
  return remove(from);
}

std::optional<std::uintmax_t> FileUtils::fileSize(const fs::path& path) noexcept {
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

std::uintmax_t FileUtils::folderSize(const fs::path& folder) noexcept {
  std::uintmax_t total = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code entryError;
    // is_regular_file follows links, so links are excluded separately. entryError belongs to this
    // entry alone: one that vanishes or cannot be examined is left out and the sum goes on.
    if (it->is_regular_file(entryError) && !it->is_symlink(entryError)) {
      std::uintmax_t size = it->file_size(entryError);
      if (!entryError) total += size;
    }
  }
  return total;
}

std::optional<Date> FileUtils::modificationDate(const fs::path& path) noexcept {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return dateFromTimespec(info.st_mtim);
}

std::optional<Date> FileUtils::creationDate(const fs::path& path) noexcept {
  struct statx info {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
    const struct statx_timestamp& time = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return Date::fromUnixSeconds(static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9);
  }
  return modificationDate(path);
}

bool FileUtils::setModificationDate(const fs::path& path, Date date) noexcept {
  double unixTime = date.unixSeconds();
  // Rounding down keeps the nanoseconds from going negative, which utimensat refuses: -1.25
  // becomes -2 s plus 750000000 ns.
  double whole = std::floor(unixTime);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(whole);
  times[1].tv_nsec = static_cast<long>((unixTime - whole) * 1e9);
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) == 0) return true;
  logWarning("Setting the date of {} failed: {}", path.string(), std::strerror(errno));
  return false;
}

std::vector<fs::path> FileUtils::contentsOfDirectory(const fs::path& folder, Depth depth,
                                                     const Filter& filter) noexcept {
  std::vector<fs::path> result;
  try {
    std::error_code error;
    auto accept = [&](const fs::directory_entry& entry) {
      if (!filter || filter(entry)) result.push_back(entry.path());
    };
    if (depth == Depth::Recursive) {
      fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
      for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) accept(*it);
    } else {
      fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
      for (; !error && it != fs::directory_iterator(); it.increment(error)) accept(*it);
    }
    // A folder not made yet lists as empty; that is no failure.
    if (error == std::errc::no_such_file_or_directory)
      logDebug("No folder at {}", folder.string());
    else if (error)
      logFailure("Listing", folder, error);
    // Directory order is unspecified, so sorting makes the result repeatable. Entries gathered
    // before a listing error are kept.
    std::sort(result.begin(), result.end());
  } catch (const std::exception& exception) {
    logWarning("Listing {} failed: {}", folder.string(), exception.what());
    // A filter may throw; the half-built list is dropped then.
    result.clear();
  }
  return result;
}

}  // namespace plat
