#pragma once

// Whole-file replacement that never leaves a reader with half a file: the
// bytes go to a temporary file in the same folder, are flushed to disk, and
// the temporary file is renamed over the target; then the folder itself is
// flushed so the rename survives a power cut. On any failure the old file is
// untouched and the temporary file is removed. Every store of the program
// writes through here, or through AtomicFileStream when written in pieces.
// Safe from any thread (two writers of one path: the last rename wins, each
// file whole).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace plat {

class AtomicFile {
 public:
  // Durable: flushed to disk, survives a power cut (the default for stores).
  // CrashSafe: no flushes, so cheap enough for state written very often; the
  // file is still whole after the process dies, but a power cut may lose it.
  enum class Durability { Durable, CrashSafe };

  // The folder must exist. The new file keeps the permissions of the file it
  // replaces (0644 for a new one). False plus a log line on failure.
  static bool write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    Durability durability = Durability::Durable) noexcept;
  static bool write(const std::filesystem::path& path, std::string_view text,
                    Durability durability = Durability::Durable) noexcept;

  // Why the last write of this thread that failed did ("cannot rename: No
  // space left on device"); empty before any failure.
  static std::string lastFailureOnThisThread();

  // Removes, anywhere under `folder`, the temporary files of writes a killed
  // process left behind; no other name is touched. Only for a folder no
  // write is under way in (at start, under the data-folder lock).
  static void removeInterruptedWrites(const std::filesystem::path& folder) noexcept;

  // Where a write can be made to fail, so tests can show that an interrupted
  // write loses nothing. Process-wide; None in normal runs. With
  // `writesBefore` that many writes still go through, and every later one
  // fails, as if the process had been killed in the middle of a sequence;
  // with `failingWrites` of 0 or more only that many fail and the ones after
  // them go through again, as on a disk that holds small files but not large
  // ones.
  enum class FaultPoint { None, AfterTemporaryWrite, BeforeRename };
  static void setFaultPointForTesting(FaultPoint point, int writesBefore = 0,
                                      int failingWrites = -1) noexcept;
  static FaultPoint faultPointForTesting() noexcept;
  // Whether a write reaching `point` fails now (counts the writes let through).
  static bool faultHitsForTesting(FaultPoint point) noexcept;

 private:
  friend class AtomicFileStream;
  static void noteFailure(std::string reason);
};

}  // namespace plat
