/*
 * Reads and writes the small pieces that image files are built from. Fields go through the stream
 * one at a time, while a whole file is first built in memory and then handed to the atomic writer,
 * so a failing producer never touches the disk. Readers return nullopt instead of a partial value.
 */
#include "core/CpuImageFiles.h"

#include <array>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/foundation/AtomicFile.h"

namespace core::imagefiles {

bool isAllowedImageSize(int64_t width, int64_t height) {
  if (width < 0 || height < 0) return false;
  if (width > kMaxImageSide || height > kMaxImageSide) return false;
  // Both sides are at most 32768 here, so the product stays within 2^30 and cannot overflow. 32768
  // x 8192 is exactly the limit and passes; 32768 x 8193 is refused.
  return width * height <= kMaxImagePixels;
}

void writeInt32(std::ostream& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const std::array<char, 4> bytes{static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                                  static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
  out.write(bytes.data(), bytes.size());
}

std::optional<int32_t> readInt32(std::istream& in) {
  std::array<unsigned char, 4> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  const uint32_t bits = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
                        (uint32_t{bytes[3]} << 24);
  return static_cast<int32_t>(bits);
}

std::optional<uint64_t> remainingBytes(std::istream& in) {
  if (!in) return std::nullopt;
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  // Goes back before the checks, so a caller can go on reading where it was.
  in.seekg(here);
  if (end == std::streampos(-1) || !in || end < here) return std::nullopt;
  return static_cast<uint64_t>(end - here);
}

bool writeFileAtomically(const std::filesystem::path& path, const std::function<bool(std::ostream&)>& write) {
  std::ostringstream buffer;
  if (!write(buffer) || !buffer) return false;
  return plat::AtomicFile::write(path, buffer.view());
}

}  // namespace core::imagefiles
