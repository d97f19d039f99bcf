#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/Log.h"

#include <atomic>

namespace plat {

namespace {

std::atomic<AtomicFile::FaultPoint> gFaultPoint{AtomicFile::FaultPoint::None};
std::atomic<int> gWritesBeforeFault{0};

}  // namespace

bool AtomicFile::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       Durability durability) noexcept {
  try {
    AtomicFileStream stream(path);
    return stream.append(bytes) && stream.commit(durability);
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

void AtomicFile::setFaultPointForTesting(FaultPoint point, int writesBefore) noexcept {
  gWritesBeforeFault.store(writesBefore);
  gFaultPoint.store(point);
}

bool AtomicFile::faultHitsForTesting(FaultPoint point) noexcept {
  if (gFaultPoint.load() != point) return false;
  return gWritesBeforeFault.fetch_sub(1) <= 0;
}

AtomicFile::FaultPoint AtomicFile::faultPointForTesting() noexcept {
  return gFaultPoint.load();
}

}  // namespace plat
