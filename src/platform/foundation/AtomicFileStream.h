#pragma once

// A file written piece by piece that appears whole or not at all: the bytes
// go to a temporary file beside the target, earlier bytes may be overwritten
// in place (lengths known only at the end), and commit() flushes and renames
// it over the target. A stream dropped without a successful commit removes
// its temporary file, so a failed write leaves the target as it was. Any
// failed step makes the stream fail for good: later appends do nothing and
// commit() refuses. One thread at a time.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/foundation/AtomicFile.h"

namespace plat {

class AtomicFileStream {
 public:
  // The target's folder must exist; failed() tells whether the temporary
  // file could be made.
  explicit AtomicFileStream(std::filesystem::path target);
  ~AtomicFileStream();
  AtomicFileStream(const AtomicFileStream&) = delete;
  AtomicFileStream& operator=(const AtomicFileStream&) = delete;

  // False (and a log line, once) when the bytes could not be written.
  bool append(std::span<const std::uint8_t> bytes);
  // Overwrites bytes already appended; writing past the end fails.
  bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  std::uint64_t size() const { return size_; }
  bool failed() const { return failed_; }

  // Flushes (Durable) and renames over the target, keeping the permissions
  // of the file it replaces (0644 for a new one).
  bool commit(AtomicFile::Durability durability = AtomicFile::Durability::Durable);

  // Whether a file name is one of the temporary names a stream makes
  // (".<target>.tmp-XXXXXX"), left behind only when the process was killed.
  static bool isTemporaryFileName(std::string_view name);

 private:
  bool fail(const char* what);

  std::filesystem::path target_;
  std::string temporaryName_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace plat
