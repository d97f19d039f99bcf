#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace plat {

namespace {

std::atomic<AtomicFile::FaultPoint> gFaultPoint{AtomicFile::FaultPoint::None};

bool faultAt(AtomicFile::FaultPoint point) {
  return gFaultPoint.load() == point;
}

// Closes the descriptor and, unless released, removes the temporary file.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target)
      : name_((target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string()) {
    fd_ = mkstemp(name_.data());
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (fd_ >= 0 && !renamed_) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  void markRenamed() { renamed_ = true; }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t modeFor(const std::filesystem::path& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0644;
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool fail(const std::filesystem::path& path, std::string_view what) {
  logError("Atomic write of {} failed: {} ({})", path.string(), what, std::strerror(errno));
  return false;
}

}  // namespace

bool AtomicFile::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       Durability durability) noexcept {
  const bool durable = durability == Durability::Durable;
  try {
    if (path.empty() || !path.has_filename()) return fail(path, "no file name");
    TemporaryFile temporary(path);
    if (!temporary.isOpen()) return fail(path, "cannot create a temporary file");
    if (!writeAll(temporary.fd(), bytes)) return fail(path, "cannot write");
    if (faultAt(FaultPoint::AfterTemporaryWrite)) return fail(path, "interrupted after writing (test)");
    if (fchmod(temporary.fd(), modeFor(path)) != 0) return fail(path, "cannot set permissions");
    if (durable && fsync(temporary.fd()) != 0) return fail(path, "cannot flush");
    if (faultAt(FaultPoint::BeforeRename)) return fail(path, "interrupted before rename (test)");
    if (std::rename(temporary.name().c_str(), path.c_str()) != 0) return fail(path, "cannot rename");
    temporary.markRenamed();
    if (durable) syncFolder(path.parent_path());
    return true;
  } catch (const std::exception& error) {
    logError("Atomic write of {} failed: {}", path.string(), error.what());
    return false;
  }
}

bool AtomicFile::write(const std::filesystem::path& path, std::string_view text,
                       Durability durability) noexcept {
  return write(path,
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               durability);
}

void AtomicFile::setFaultPointForTesting(FaultPoint point) noexcept {
  gFaultPoint.store(point);
}

}  // namespace plat
