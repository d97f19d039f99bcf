#pragma once

// One channel of an RGBA image packed row by row with PackBits, as a PSD
// file stores channel data: the rows are packed in parallel, then written as
// the 2-byte row lengths and the packed rows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class oZImage;
class oZPSDWriter;

class oZPSDPackedChannel {
 public:
  // Colour as it is, or matted over white where alpha is below 255 (what
  // readers of a PSD file's merged image expect).
  enum class Colour { Straight, MattedOverWhite };

  // One packed channel for each byte index (0 red, 1 green, 2 blue, 3 alpha
  // of each pixel), in that order, made in one parallel pass on all cores.
  // The channels' buffers are reused from one call to the next, so a
  // document of many layers allocates them once.
  static void pack(const oZImage& image, std::span<const int> byteIndexes,
                   std::vector<oZPSDPackedChannel>& channels, Colour colour = Colour::Straight);

  void writeRowLengths(oZPSDWriter& writer) const;
  void writeRows(oZPSDWriter& writer) const;
  // The packed rows' bytes, without the row lengths.
  std::uint64_t packedBytes() const { return packedBytes_; }
  std::size_t rowCount() const { return rowLengths_.size(); }

 private:
  void prepare(std::size_t width, std::size_t height);
  std::uint8_t* row(std::size_t y) { return rows_.get() + y * slotSize_; }

  std::vector<std::uint16_t> rowLengths_;
  // Row y's bytes start at y * slotSize_; capacity_ bytes are held.
  std::unique_ptr<std::uint8_t[]> rows_;
  std::size_t capacity_ = 0;
  std::size_t slotSize_ = 0;
  std::uint64_t packedBytes_ = 0;
};
