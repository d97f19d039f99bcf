/*
 * Steps from chunk to chunk by the length fields alone, starting after the signature, and stops at
 * the first break in the layout. The break is returned as text, which isSound() logs and turns
 * into false; empty text means the walk got to IEND. Chunk data and CRC values are not looked at,
 * nor is what follows IEND.
 */
#include "platform/imageio/PngChunkWalk.h"

#include "platform/foundation/Log.h"

#include <cstring>
#include <string_view>

namespace plat::imageio {

namespace {

constexpr size_t kSignatureBytes = 8;
// Length and type before the data, CRC after it.
constexpr size_t kHeaderBytes = 8;
constexpr size_t kCrcBytes = 4;
// The format's own bound on a chunk length.
constexpr uint32_t kLargestChunkLength = 0x7FFFFFFF;

uint32_t bigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

std::string chunkProblem(std::string_view type, size_t offset, std::string_view what) {
  return "chunk \"" + std::string(type) + "\" at byte " + std::to_string(offset) + " " + std::string(what);
}

}  // namespace

std::string PngChunkWalk::problemWith(std::span<const uint8_t> data) {
  static constexpr uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() < kSignatureBytes || std::memcmp(data.data(), kSignature, kSignatureBytes) != 0)
    return "no PNG signature";
  size_t offset = kSignatureBytes;
  bool first = true;
  // The subtraction cannot wrap: offset starts within the data, and the length check below keeps
  // each step within it.
  while (data.size() - offset >= kHeaderBytes) {
    const uint32_t length = bigEndian32(data.data() + offset);
    const std::string_view type(reinterpret_cast<const char*>(data.data() + offset + 4), 4);
    if (first && type != "IHDR") return chunkProblem(type, offset, "comes before IHDR");
    first = false;
    const size_t left = data.size() - offset - kHeaderBytes;
    // The test for four bytes comes before left - kCrcBytes, which would wrap to a huge number
    // otherwise. With 20 bytes left, a length of 16 passes and 17 is refused.
    if (length > kLargestChunkLength || left < kCrcBytes || length > left - kCrcBytes)
      return chunkProblem(type, offset,
                          "claims " + std::to_string(length) + " bytes; " + std::to_string(left) + " follow");
    offset += kHeaderBytes + length + kCrcBytes;
    if (type == "IEND") return {};
  }
  return "the file ends before IEND";
}

bool PngChunkWalk::isSound(std::span<const uint8_t> data) {
  const std::string problem = problemWith(data);
  if (problem.empty()) return true;
  logWarning("PNG data of {} bytes is damaged: {}", data.size(), problem);
  return false;
}

}  // namespace plat::imageio
