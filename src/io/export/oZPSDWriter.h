#pragma once

// The byte stream of a PSD file: big-endian values appended in order, fields
// written as placeholders and overwritten once their values are known, and
// the PackBits encoder of the format's compressed rows.
//
// Without a file the bytes stay in data(). With a file (a stream handed to
// the constructor) the bytes move to it whenever several megabytes have
// gathered, so a file of gigabytes is written with a small buffer; fields
// already handed over are overwritten in the file. Any failure of the file,
// or an overwrite of bytes never written, makes ok() false for good.
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace plat {
class AtomicFileStream;
}

class oZPSDWriter {
 public:
  // Bytes gathered before they are handed to the file.
  static constexpr std::size_t kSpillBytes = std::size_t(4) << 20;

  oZPSDWriter() = default;
  // Not owned; must outlive the writer.
  explicit oZPSDWriter(plat::AtomicFileStream* file) : file_(file) {}

  void writeInt64(std::uint64_t value);
  void writeInt32(std::uint32_t value);
  void writeInt16(std::uint16_t value);
  void writeUnsignedChar(std::uint8_t value);
  void writeCharsLength(const void* bytes, std::size_t length);
  void writeData(std::span<const std::uint8_t> bytes);
  // One length byte and the text's Mac OS Roman bytes, zero-filled to the
  // smallest multiple of `padding` above the text's length (the length byte
  // included, so "Layer0" takes 8 bytes with 4). Appends nothing and answers
  // false when the UTF-8 text has a character Mac OS Roman lacks or more
  // than 255 of them.
  bool writePascalStringWithStringPadding(std::string_view text, std::size_t padding);
  void skipLength(std::size_t length);
  void writeInt32AtLocation(std::uint32_t value, std::uint64_t location);
  void writeInt16AtLocation(std::uint16_t value, std::uint64_t location);

  // Bytes appended so far.
  std::uint64_t location() const { return base_ + data_.size(); }
  // The bytes not yet handed to a file.
  const std::vector<std::uint8_t>& data() const { return data_; }
  // Appends the gathered bytes to the end of an existing file and starts an
  // empty buffer; fields before that point can no longer be overwritten
  // unless the writer has a stream.
  bool flushDataInfo(const std::filesystem::path& path);
  // Hands every gathered byte to the stream.
  bool finish();
  bool ok() const;

  // PackBits of n bytes into dst, which holds at least maxPackedLength(n)
  // bytes; the packed length. Runs of three or more equal bytes become
  // repeat runs, everything else literal runs, each at most 128 bytes.
  static std::size_t packBitsDstN(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);
  static constexpr std::size_t maxPackedLength(std::size_t n) { return n + (n + 127) / 128; }
  // The text in Mac OS Roman; false when a character has no byte there.
  static bool macRomanBytes(std::string_view utf8, std::vector<std::uint8_t>& out);

 private:
  void spillIfFull();
  void overwrite(std::uint64_t location, std::span<const std::uint8_t> bytes);

  plat::AtomicFileStream* file_ = nullptr;
  std::vector<std::uint8_t> data_;
  // File offset of data_[0].
  std::uint64_t base_ = 0;
  bool failed_ = false;
};
