#pragma once

// One channel of an RGBA image packed row by row with PackBits, as a PSD
// file stores channel data: the rows are packed in parallel, then written as
// the 2-byte row lengths and the packed rows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class oZImage;
class oZPSDWriter;

class oZPSDPackedChannel {
 public:
  // One packed channel for each byte index (0 red, 1 green, 2 blue, 3 alpha
  // of each pixel), in that order, made in one parallel pass.
  static std::vector<oZPSDPackedChannel> pack(const oZImage& image, std::span<const int> byteIndexes);

  void writeRowLengths(oZPSDWriter& writer) const;
  void writeRows(oZPSDWriter& writer) const;
  // The packed rows' bytes, without the row lengths.
  std::uint64_t packedBytes() const { return packedBytes_; }
  std::size_t rowCount() const { return rowLengths_.size(); }

 private:
  std::vector<std::uint16_t> rowLengths_;
  // Row y's bytes start at y * slotSize_.
  std::vector<std::uint8_t> rows_;
  std::size_t slotSize_ = 0;
  std::uint64_t packedBytes_ = 0;
};
