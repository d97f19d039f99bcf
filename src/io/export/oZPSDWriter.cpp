/*
 * Gathers the bytes of a PSD file in a buffer and, when the writer has a stream, hands them over
 * in chunks. The multi-byte integer writers split their value into big-endian bytes and append
 * them as one block; after each append the buffer is checked and handed on if it is full. base_
 * counts the bytes that have left the buffer, so base_ plus the buffer's size is the position a
 * caller notes for a placeholder and later passes back to patch it. With a stream, the last bytes
 * leave the buffer only through a closing finish().
 */
#include "io/export/oZPSDWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>

#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/Log.h"

namespace {

// Unicode code points of the Mac OS Roman bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> kMacRomanHigh{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The next code point of UTF-8 text; false on a malformed sequence.
bool nextCodePoint(std::string_view text, std::size_t& at, char32_t& code) {
  // The high bits of the lead byte tell how many continuation bytes follow; a continuation byte in
  // lead position, or 0xF8 and above, gives -1. The caller must pass `at` below the text's size,
  // since this byte is read unchecked.
  const auto lead = static_cast<unsigned char>(text[at]);
  const int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
  // Rejects a sequence cut off by the end of the text before its missing bytes are read.
  if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) return false;
  // The mask drops the length bits of the lead byte. For C3 84 the lead leaves 3 and the next byte
  // 4, so the code is (3 << 6) | 4 = 0xC4.
  code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  at += static_cast<std::size_t>(extra) + 1;
  return true;
}

// Copies the bytes because the scans read at any offset, where dereferencing a cast pointer could
// be misaligned.
template <typename Word>
Word load(const std::uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof(Word));
  return word;
}

// Multiplying kOnes by a byte value repeats that byte in all eight positions; kHighs selects the
// top bit of each.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Bytes from `from` (below `limit`) equal to `value`, counted eight at a time.
std::size_t runLength(const std::uint8_t* src, std::size_t from, std::size_t limit, std::uint8_t value) {
  std::size_t at = from;
  if constexpr (kLittleEndian) {
    const std::uint64_t broadcast = kOnes * value;
    while (at + 8 <= limit) {
      const std::uint64_t differ = load<std::uint64_t>(src + at) ^ broadcast;
      // On little-endian the lowest byte of the word is the first in memory, so the trailing zero
      // bits count the equal bytes: if the first difference is in byte 3, there are 24 to 31 of
      // them, and dividing by 8 gives 3.
      if (differ != 0) return at + static_cast<std::size_t>(std::countr_zero(differ) / 8) - from;
      at += 8;
    }
  }
  while (at < limit && src[at] == value) ++at;
  return at - from;
}

// The first position from `from` (below `limit`) that begins three equal
// bytes, or `limit`; only positions up to n - 3 can begin them.
std::size_t nextTriple(const std::uint8_t* src, std::size_t from, std::size_t limit, std::size_t n) {
  std::size_t at = from;
  if constexpr (kLittleEndian) {
    // The third load reads src[at + 2] to src[at + 9], hence the second bound; without it the scan
    // would read past the row's end.
    while (at + 8 <= limit && at + 10 <= n) {
      const std::uint64_t first = load<std::uint64_t>(src + at);
      const std::uint64_t differ =
          (first ^ load<std::uint64_t>(src + at + 1)) | (first ^ load<std::uint64_t>(src + at + 2));
      // A zero byte of `differ` marks a triple; the lowest flag is exact.
      const std::uint64_t zeros = (differ - kOnes) & ~differ & kHighs;
      if (zeros != 0) return at + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
      at += 8;
    }
  }
  // Finishes the positions the word loop could not take, and does the whole scan on big-endian
  // machines.
  for (; at < limit; ++at) {
    if (at + 3 <= n && src[at] == src[at + 1] && src[at] == src[at + 2]) return at;
  }
  return limit;
}

}  // namespace

// The high half goes first. The buffer may be handed on between the halves, which is harmless
// because positions count across that point.
void oZPSDWriter::writeInt64(std::uint64_t value) {
  writeInt32(static_cast<std::uint32_t>(value >> 32));
  writeInt32(static_cast<std::uint32_t>(value));
}

void oZPSDWriter::writeInt32(std::uint32_t value) {
  const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                 std::uint8_t(value >> 8), std::uint8_t(value)};
  writeCharsLength(bytes, 4);
}

void oZPSDWriter::writeInt16(std::uint16_t value) {
  const std::uint8_t bytes[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
  writeCharsLength(bytes, 2);
}

void oZPSDWriter::writeUnsignedChar(std::uint8_t value) {
  data_.push_back(value);
  spillIfFull();
}

void oZPSDWriter::writeCharsLength(const void* bytes, std::size_t length) {
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  data_.insert(data_.end(), begin, begin + length);
  spillIfFull();
}

void oZPSDWriter::writeData(std::span<const std::uint8_t> bytes) {
  writeCharsLength(bytes.data(), bytes.size());
}

// On false, `out` holds the characters converted before the one that failed, so callers must drop
// it.
bool oZPSDWriter::macRomanBytes(std::string_view utf8, std::vector<std::uint8_t>& out) {
  out.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t code = 0;
    if (!nextCodePoint(utf8, at, code)) return false;
    if (code < 0x80) {
      out.push_back(static_cast<std::uint8_t>(code));
      continue;
    }
    const auto* found = std::find(kMacRomanHigh.begin(), kMacRomanHigh.end(), code);
    if (found == kMacRomanHigh.end()) return false;
    // The table index plus 0x80 is the byte: 0x00C4 stands at index 0 and becomes 0x80, 0x00C5
    // becomes 0x81.
    out.push_back(static_cast<std::uint8_t>(0x80 + (found - kMacRomanHigh.begin())));
  }
  return true;
}

bool oZPSDWriter::writePascalStringWithStringPadding(std::string_view text, std::size_t padding) {
  std::vector<std::uint8_t> bytes;
  // All checks come before the first append, so a refused text leaves the stream unchanged. A
  // padding of zero would divide by zero below.
  if (!macRomanBytes(text, bytes) || bytes.size() > 255 || padding == 0) return false;
  // The total always exceeds the text's length, which leaves room for the length byte and keeps
  // the fill from going negative. Seven characters with padding 4 give (7 / 4 + 1) * 4 = 8 and no
  // fill.
  const std::size_t total = (bytes.size() / padding + 1) * padding;
  writeUnsignedChar(static_cast<std::uint8_t>(bytes.size()));
  writeData(bytes);
  skipLength(total - 1 - bytes.size());
  return true;
}

void oZPSDWriter::skipLength(std::size_t length) {
  data_.resize(data_.size() + length, 0);
  spillIfFull();
}

void oZPSDWriter::writeInt32AtLocation(std::uint32_t value, std::uint64_t location) {
  const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                 std::uint8_t(value >> 8), std::uint8_t(value)};
  overwrite(location, bytes);
}

void oZPSDWriter::writeInt16AtLocation(std::uint16_t value, std::uint64_t location) {
  const std::uint8_t bytes[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
  overwrite(location, bytes);
}

void oZPSDWriter::overwrite(std::uint64_t location, std::span<const std::uint8_t> bytes) {
  // Only bytes already appended can be patched; a field reaching past the end marks the writer as
  // failed instead of growing the buffer.
  if (location + bytes.size() > this->location()) {
    plat::logError("PSD field at {} ({} bytes) lies beyond the {} bytes written", location, bytes.size(),
                   this->location());
    failed_ = true;
    return;
  }
  std::size_t inFile = 0;
  if (location < base_) {
    // A field may straddle the handover point. With base_ 100, a 4-byte field at 98 has 2 bytes
    // patched in the file and the other 2 at data_[0].
    inFile = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), base_ - location));
    if (!file_ || !file_->writeAt(location, bytes.first(inFile))) {
      plat::logError("PSD field at {} was already handed on and cannot be overwritten", location);
      failed_ = true;
      return;
    }
  }
  if (inFile < bytes.size()) {
    std::memcpy(data_.data() + (location + inFile - base_), bytes.data() + inFile, bytes.size() - inFile);
  }
}

void oZPSDWriter::spillIfFull() {
  // The result is not needed here, since a failure is remembered and reported by ok().
  if (file_ && data_.size() >= kSpillBytes) finish();
}

bool oZPSDWriter::finish() {
  if (!file_) return ok();
  if (!data_.empty()) {
    if (!file_->append(data_)) failed_ = true;
    // Advances even when the append failed, so that location() stays steady for callers still
    // writing; failed_ keeps the loss from going unnoticed.
    base_ += data_.size();
    data_.clear();
  }
  return ok();
}

bool oZPSDWriter::flushDataInfo(const std::filesystem::path& path) {
  std::error_code error;
  // Opening in append mode would create a missing file, so its existence is checked first.
  if (!std::filesystem::is_regular_file(path, error)) {
    plat::logError("PSD data cannot be appended to {}: no such file", path.string());
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
  out.flush();
  if (!out) {
    plat::logError("PSD data cannot be appended to {}", path.string());
    return false;
  }
  // The buffer is given up only after the flush succeeded; base_ takes over its size so that
  // location() does not jump back.
  base_ += data_.size();
  data_.clear();
  return true;
}

bool oZPSDWriter::ok() const {
  return !failed_ && !(file_ && file_->failed());
}

std::size_t oZPSDWriter::packBitsDstN(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  std::size_t out = 0;
  std::size_t p = 0;
  while (p < n) {
    // One packet covers at most 128 source bytes, so both kinds of run are searched only up to p +
    // m.
    const std::size_t m = std::min<std::size_t>(n - p, 128);
    if (p + 3 <= n && src[p + 1] == src[p] && src[p + 2] == src[p]) {
      const std::size_t count = 3 + runLength(src, p + 3, p + m, src[p]);
      // A repeat header is 1 - count as a signed byte: 3 equal bytes give -2 (0xFE), 128 give -127
      // (0x81). AA AA AA 01 02 packs to FE AA 01 01 02.
      dst[out++] = static_cast<std::uint8_t>(1 - static_cast<int>(count));
      dst[out++] = src[p];
      p += count;
    } else {
      // No triple begins at p, so the search starts one further and the literal has at least one
      // byte. It stops before the next triple, which then becomes a repeat run.
      const std::size_t count = nextTriple(src, p + 1, p + m, n) - p;
      dst[out++] = static_cast<std::uint8_t>(count - 1);
      std::memcpy(dst + out, src + p, count);
      out += count;
      p += count;
    }
  }
  return out;
}
