#pragma once

// Zip archives: a folder to an archive, and an archive into a folder.
//
// Extraction treats the archive as hostile. Before anything is written it
// checks every entry: no absolute names, no ".." components, no backslashes,
// no symbolic links or other special files, no encrypted entries, and the
// declared sizes (each, their sum, the sum against the archive's own size and
// against the free space of the target's disk) within the limits. It then
// inflates into a fresh staging folder beside the target, counting the bytes
// actually produced (headers can lie: an entry stops at the size its header
// declares), and moves the result into the target only when every entry came
// out whole. On any refusal or failure the staging folder is removed: nothing is
// written outside the target and nothing is left behind.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace plat {

class ZipArchive {
 public:
  struct Limits {
    std::uint64_t maxEntryBytes = std::uint64_t{1} << 30;
    std::uint64_t maxTotalBytes = std::uint64_t{4} << 30;
    std::uint64_t maxEntries = 100000;
    // Deflate packs at most 1032 bytes into one, and what packages hold
    // (JPEG, run-length masks) packs little: declared sums beyond this many
    // times the archive's size mark a bomb. Sums up to the floor pass anyway,
    // so small archives of text may pack well.
    std::uint64_t maxExpansionRatio = 200;
    std::uint64_t expansionFloorBytes = std::uint64_t{64} << 20;
    // Left free on the target's disk once everything is unpacked.
    std::uint64_t freeBytesToKeep = std::uint64_t{64} << 20;
  };

  struct Result {
    bool ok = false;
    std::string error;  // empty on success
    explicit operator bool() const { return ok; }
  };

  // How file entries are written: deflated, or stored as they are (for
  // contents that are compressed already).
  enum class Compression { Deflate, Store };

  // One entry per file (and per folder), named by its path relative to
  // `folder`, with no entry for the folder itself. Symbolic links inside the
  // folder are skipped. The archive replaces zipPath whole; an empty folder
  // gives a valid archive with no entries.
  static Result createFromFolder(const std::filesystem::path& folder, const std::filesystem::path& zipPath,
                                 Compression compression = Compression::Deflate);

  // The target is created when missing; entries already in it with the same
  // top-level names as the archive's are replaced, all of them or, on
  // failure, none.
  static Result extract(const std::filesystem::path& zipPath, const std::filesystem::path& targetFolder,
                        const Limits& limits);
  static Result extract(const std::filesystem::path& zipPath, const std::filesystem::path& targetFolder) {
    return extract(zipPath, targetFolder, Limits{});
  }

  // Why entries declaring `entryBytes` may not be unpacked from an archive of
  // `archiveBytes` onto a disk with `freeBytes` available; empty when they may.
  static std::string problemWithDeclaredSizes(std::span<const std::uint64_t> entryBytes,
                                              std::uint64_t archiveBytes, std::uint64_t freeBytes,
                                              const Limits& limits);
};

}  // namespace plat
