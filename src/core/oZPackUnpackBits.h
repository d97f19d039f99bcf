#pragma once

// The run-length coder of compressed 8-bit image files. A packet starts with a
// header byte h: 1..128 repeats the next byte h times; 129..255 copies the next
// h - 128 bytes as they are; 0 is never written and reads as an empty run (its
// value byte skipped). Not classic PackBits: runs and literals swap ranges.
// Stored files depend on every byte of this, including which packets the
// packer chooses.

#include <cstddef>
#include <cstdint>
#include <optional>

class oZPackUnpackBits {
 public:
  // Packs `inLength` source bytes into `dst`; the number of bytes written, or
  // nullopt (and a log line) when `outLength` is too small. Output never
  // exceeds twice the input.
  static std::optional<size_t> packBitsDstInlengthOutlength(const uint8_t* src, uint8_t* dst, size_t inLength,
                                                            size_t outLength);
  // Unpacks `inLength` packed bytes into `dst`, writing at most `outLength`
  // bytes; the bytes the packed data does not reach are set to 0. Never reads
  // past the packed data. Answers how many bytes the packed data filled.
  static size_t unpackBitsDstInlengthOutlength(const uint8_t* src, uint8_t* dst, size_t inLength,
                                               size_t outLength);
};
