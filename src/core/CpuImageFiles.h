#pragma once

// Byte-level helpers shared by the CPU image file forms: little-endian 4-byte
// fields, the number of bytes a stream still holds (so that readers check
// stored sizes before allocating), the size limit of a CPU image and atomic
// whole-file writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>

namespace core::imagefiles {

// The largest side and pixel count a CPU image may have; anything a file
// claims beyond them is refused before allocation.
inline constexpr int64_t kMaxImageSide = 32768;
inline constexpr int64_t kMaxImagePixels = int64_t{16384} * 16384;

// Whether width x height is a size a CPU image may be made with (zero sides
// allowed: the empty image).
bool isAllowedImageSize(int64_t width, int64_t height);

void writeInt32(std::ostream& out, int32_t value);
std::optional<int32_t> readInt32(std::istream& in);

// Bytes between the read position and the end of the stream; nullopt when the
// stream cannot tell (not seekable).
std::optional<uint64_t> remainingBytes(std::istream& in);

// Replaces the file whole (plat::AtomicFile) with what `write` produces;
// `write` returns false to abandon, leaving the old file as it was.
bool writeFileAtomically(const std::filesystem::path& path, const std::function<bool(std::ostream&)>& write);

}  // namespace core::imagefiles
