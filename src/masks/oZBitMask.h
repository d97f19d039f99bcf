#pragma once

// A packed one-bit-per-pixel mask. Bit (x, y) is bit x + width × y, most
// significant bit first, rows packed back to back with no padding. Three
// spare rows' worth of bytes (3 × width, that is 24 rows of bits) follow the
// image proper, so that outlines running past the bottom edge write there
// harmlessly; the whole-mask operations never touch them.
//
// Addressing: 0 <= x < width and 0 <= y <= height() (inclusive: height() is
// the requested height plus 3). The flips mirror a coordinate before that
// check.

#include <cstddef>
#include <cstdint>
#include <vector>

class oZBitMask {
 public:
  oZBitMask() = default;

  // Drops any storage; height() becomes height + 3; every bit clear.
  void createMaskHeight(int32_t width, int32_t height);

  // The default where (x, y) is not addressable; false without storage or
  // while disabled.
  bool isMaskedXY(bool defaultValue, int32_t x, int32_t y) const;
  // As above with the default true.
  bool isMaskedY(int32_t x, int32_t y) const;
  // Set, clear or complement one bit; the enable flag does not matter.
  void setY(int32_t x, int32_t y);
  void resetY(int32_t x, int32_t y);
  void invertY(int32_t x, int32_t y);
  // invertY for every x in from ... to (inclusive), a byte at a time where
  // the run covers whole bytes.
  void invertRunY(int32_t from, int32_t to, int32_t y);
  // out[i] = isMaskedY(x + i, y) ? set : clear for i < count, reading a
  // byte of bits at a time.
  void unpackRunY(int32_t x, int32_t count, int32_t y, uint8_t set, uint8_t clear, uint8_t* out) const;
  void setAll();
  void resetAll();
  void invertAll();
  // Between masks of the same width and height only; otherwise nothing.
  // copy takes the other's flips but keeps this mask's enable flag.
  void copy(const oZBitMask& other);
  void add(const oZBitMask& other);
  void subtract(const oZBitMask& other);
  void EXOR(const oZBitMask& other);
  void getSizeWidthHeight(int32_t* size, int32_t* width, int32_t* height) const;
  void flipHorizontally() { m_bHFlip = !m_bHFlip; }
  void flipVertically() { m_bVFlip = !m_bVFlip; }
  void enable(bool value) { m_bEnable = value; }
  bool isEnable() const { return m_bEnable; }

  int32_t width() const { return m_nWidth; }
  int32_t height() const { return m_nHeight; }
  bool hFlip() const { return m_bHFlip; }
  bool vFlip() const { return m_bVFlip; }
  const std::vector<uint8_t>& bytes() const { return m_pByteArray; }

 private:
  // The bit's byte index and mask, or false when (x, y) is not addressable.
  bool locate(int32_t x, int32_t y, size_t& byte, uint8_t& bit) const;
  bool sameShape(const oZBitMask& other) const;
  // The first bit index of row y and the bits addressable from it, for the
  // run operations; false where they must go bit by bit (flipped, disabled,
  // or y not addressable).
  bool plainRow(int32_t y, int64_t& rowStart) const;

  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nSize = 0;
  std::vector<uint8_t> m_pByteArray;
  bool m_bEnable = true;
  bool m_bHFlip = false;
  bool m_bVFlip = false;
};
