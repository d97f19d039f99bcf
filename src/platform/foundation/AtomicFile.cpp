/*
 * Writes a whole buffer through a short-lived AtomicFileStream, which does the temporary file,
 * flush and rename. Around that it keeps the last failure text of each thread, clears away
 * leftover temporary files, and holds the process-wide fault settings that commit() asks about
 * through faultHitsForTesting.
 */
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/Log.h"

#include <atomic>
#include <limits>
#include <system_error>
#include <vector>

namespace plat {

namespace {

std::atomic<AtomicFile::FaultPoint> gFaultPoint{AtomicFile::FaultPoint::None};
std::atomic<int> gWritesBeforeFault{0};
std::atomic<int> gFailingWrites{std::numeric_limits<int>::max()};
// Set by noteFailure, which the stream calls too. A later successful write does not clear it.
thread_local std::string gLastFailure;

}  // namespace

bool AtomicFile::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       Durability durability) noexcept {
  try {
    AtomicFileStream stream(path);
    // commit runs only if the append succeeded; otherwise the stream's destructor removes the
    // temporary file on return.
    return stream.append(bytes) && stream.commit(durability);
  } catch (const std::exception& error) {
    logError("Atomic write of {} failed: {}", path.string(), error.what());
    noteFailure(error.what());
    return false;
  }
}

bool AtomicFile::write(const std::filesystem::path& path, std::string_view text,
                       Durability durability) noexcept {
  return write(path,
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               durability);
}

std::string AtomicFile::lastFailureOnThisThread() {
  return gLastFailure;
}

void AtomicFile::noteFailure(std::string reason) {
  gLastFailure = std::move(reason);
}

void AtomicFile::removeInterruptedWrites(const std::filesystem::path& folder) noexcept {
  std::error_code error;
  // Paths are collected first and removed after the walk, so the folders do not change under the
  // iterator.
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error) &&
        AtomicFileStream::isTemporaryFileName(entry->path().filename().string()))
      leftovers.push_back(entry->path());
  }
  for (const auto& leftover : leftovers) {
    logInfo("Removing {}, left by a write that was cut short", leftover.string());
    std::filesystem::remove(leftover, error);
  }
}

void AtomicFile::setFaultPointForTesting(FaultPoint point, int writesBefore, int failingWrites) noexcept {
  // The point is stored last, so a thread that sees the new point also sees its counts.
  gWritesBeforeFault.store(writesBefore);
  gFailingWrites.store(failingWrites < 0 ? std::numeric_limits<int>::max() : failingWrites);
  gFaultPoint.store(point);
}

bool AtomicFile::faultHitsForTesting(FaultPoint point) noexcept {
  if (gFaultPoint.load() != point) return false;
  // fetch_sub returns the count before the subtraction. With writesBefore 2 and failingWrites 1,
  // the first two calls read 2 and 1 and pass, the third reads 0 and fails, and the fourth passes
  // because the failing count is used up. Calls for another point return earlier and use up
  // nothing.
  if (gWritesBeforeFault.fetch_sub(1) > 0) return false;
  return gFailingWrites.fetch_sub(1) > 0;
}

AtomicFile::FaultPoint AtomicFile::faultPointForTesting() noexcept {
  return gFaultPoint.load();
}

}  // namespace plat
