/*
 * Derives two byte counts from the kernel's memory listing. The lines are parsed into a map first,
 * and the outputs are written only once all four needed fields are found.
 */
#include "core/KPSystemInfo.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/foundation/Log.h"

namespace {

constexpr uint64_t kBytesPerKiB = 1024;
// A figure above this many KiB (an exbibyte) is no machine's.
constexpr uint64_t kLargestKiB = uint64_t{1} << 50;

// "Name:   1234 kB" lines, in KiB; nothing when the file cannot be read.
std::optional<std::map<std::string, uint64_t>> readMeminfo(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::map<std::string, uint64_t> fields;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    uint64_t kib = 0;
    // Lines without a colon-ended name and a number are skipped. The unit word is not read, and
    // "Active(anon):" keeps a key apart from "Active".
    if (words >> name >> kib && name.size() > 1 && name.back() == ':' && kib <= kLargestKiB)
      fields[name.substr(0, name.size() - 1)] = kib;
  }
  return fields;
}

}  // namespace

bool KPSystemInfo::memoryTotalUsed(uint64_t& total, uint64_t& used) {
  return memoryTotalUsedFromFile("/proc/meminfo", total, used);
}

bool KPSystemInfo::memoryTotalUsedFromFile(const std::filesystem::path& meminfo, uint64_t& total,
                                           uint64_t& used) {
  const auto fields = readMeminfo(meminfo);
  if (!fields || !fields->contains("MemTotal") || !fields->contains("MemFree") ||
      !fields->contains("Active") || !fields->contains("Inactive")) {
    plat::logError("Failed to fetch vm statistics");
    return false;
  }
  const uint64_t machine = fields->at("MemTotal");
  const uint64_t free = fields->at("MemFree");
  const uint64_t listed = fields->at("Active") + fields->at("Inactive");
  // With 1000 KiB in all, 200 free and 400 listed, wired is 400. Figures that overlap give 0 here,
  // as the unsigned subtraction would wrap.
  const uint64_t wired = machine > free + listed ? machine - free - listed : 0;
  // The parser's cap on each figure keeps these products within 64 bits.
  used = (listed + wired) * kBytesPerKiB;
  total = used + free * kBytesPerKiB;
  return true;
}
