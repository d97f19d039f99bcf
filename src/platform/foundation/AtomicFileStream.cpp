/*
 * Builds the new content in a mkstemp file in the target's own folder, since rename can replace a
 * file in one step only within one filesystem. The constructor opens it, append and writeAt fill
 * it, commit moves it into place, and the destructor closes it and unlinks it if it was not
 * committed. Each failing step goes through fail(), whose flag makes later steps refuse.
 */
#include "platform/foundation/AtomicFileStream.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ScratchFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

mode_t modeFor(const std::filesystem::path& target) {
  struct stat info {};
  // The mask drops the file-type bits and keeps the permissions: 0100644 becomes 0644.
  if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0644;
}

// The rename is an entry in the folder, so the folder needs its own fsync for the new name to
// survive a power cut.
void syncFolder(const std::filesystem::path& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr size_t kTemporarySuffixLength = 6;  // mkstemp's XXXXXX

bool faultAt(AtomicFile::FaultPoint point) {
  return AtomicFile::faultHitsForTesting(point);
}

}  // namespace

AtomicFileStream::AtomicFileStream(std::filesystem::path target) : target_(std::move(target)) {
  if (target_.empty() || !target_.has_filename()) {
    fail("no file name");
    return;
  }
  temporaryName_ =
      (target_.parent_path() / ("." + target_.filename().string() + std::string(kTemporaryInfix) + "XXXXXX"))
          .string();
  // mkstemp replaces the X's inside the string itself, so temporaryName_ then holds the real name
  // that commit and the destructor use.
  fd_ = mkstemp(temporaryName_.data());
  if (fd_ < 0) fail("cannot create a temporary file");
}

bool AtomicFileStream::isTemporaryFileName(std::string_view name) {
  // Searches from the end because the target's own name may contain the infix. For ".a.tmp-Ab12Cd"
  // the infix is at 2, and 2 + 5 + 6 is the full length of 13. An infix at 1 would mean an empty
  // target name.
  const size_t infix = name.rfind(kTemporaryInfix);
  return name.starts_with('.') && infix != std::string_view::npos && infix > 1 &&
         name.size() == infix + kTemporaryInfix.size() + kTemporarySuffixLength;
}

AtomicFileStream::~AtomicFileStream() {
  if (fd_ < 0) return;
  close(fd_);
  if (!committed_) unlink(temporaryName_.c_str());
}

bool AtomicFileStream::fail(const char* what) {
  // Only the first failure is logged and noted, so the root cause is not overwritten by later
  // ones.
  if (!failed_) {
    const char* cause = std::strerror(errno);
    logError("Atomic write of {} failed: {} ({})", target_.string(), what, cause);
    AtomicFile::noteFailure(std::string(what) + ": " + cause);
  }
  failed_ = true;
  return false;
}

bool AtomicFileStream::append(std::span<const std::uint8_t> bytes) {
  if (failed_ || committed_) return false;
  std::size_t written = 0;
  // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
  // what was written.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    written += static_cast<std::size_t>(n);
  }
  size_ += bytes.size();
  return true;
}

bool AtomicFileStream::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (failed_ || committed_) return false;
  // Testing the offset first keeps size_ - offset from wrapping. With 100 bytes written, offset 96
  // takes 4 bytes but not 5.
  if (offset > size_ || bytes.size() > size_ - offset) {
    errno = EINVAL;
    return fail("overwrite past the end");
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    // pwrite leaves the file position alone, so the next append still lands at the end.
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot overwrite");
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFileStream::commit(AtomicFile::Durability durability) {
  if (failed_ || committed_) return false;
  const bool durable = durability == AtomicFile::Durability::Durable && !ScratchFolder::contains(target_);
  if (faultAt(AtomicFile::FaultPoint::AfterTemporaryWrite)) return fail("interrupted after writing (test)");
  // mkstemp creates the file with mode 0600. The mode is set before the rename so that the target
  // never appears with the wrong permissions.
  if (fchmod(fd_, modeFor(target_)) != 0) return fail("cannot set permissions");
  // The contents must reach the disk before the rename does; otherwise a power cut could leave the
  // new name on an incomplete file.
  if (durable && fsync(fd_) != 0) return fail("cannot flush");
  if (faultAt(AtomicFile::FaultPoint::BeforeRename)) return fail("interrupted before rename (test)");
  if (std::rename(temporaryName_.c_str(), target_.c_str()) != 0) return fail("cannot rename");
  // From here the temporary name is gone, so the destructor must only close the descriptor.
  committed_ = true;
  if (durable) syncFolder(target_.parent_path());
  return true;
}

}  // namespace plat
