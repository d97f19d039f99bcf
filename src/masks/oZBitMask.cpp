/*
 * Stores a mask as one continuous run of bits and edits it singly, by horizontal run or as a
 * whole. Single-bit access goes through locate(), which applies the flips and the bounds check.
 * The run operations ask plainRow() whether the row can be handled a byte at a time and otherwise
 * fall back to the single-bit methods, so both paths give the same result. Operations between two
 * masks work on the raw bytes and need equal shapes.
 */
#include "masks/oZBitMask.h"

#include <algorithm>

namespace {
constexpr int32_t kSpareRows = 3;
}

void oZBitMask::createMaskHeight(int32_t width, int32_t height) {
  m_pByteArray.clear();
  m_nWidth = std::max(width, 0);
  m_nHeight = std::max(height, 0) + kSpareRows;
  // The image's bits are rounded up to whole bytes, multiplied in 64 bits so that large sizes do
  // not overflow before the division. For 10 × 5 that is (50 + 7) / 8 = 7 bytes, then 30 spare
  // ones, 37 in all, and height() is 8.
  m_nSize = int32_t((int64_t(m_nWidth) * std::max(height, 0) + 7) / 8);
  m_pByteArray.assign(size_t(m_nSize) + size_t(kSpareRows) * size_t(m_nWidth), 0);
}

bool oZBitMask::locate(int32_t x, int32_t y, size_t& byte, uint8_t& bit) const {
  if (m_pByteArray.empty()) return false;
  if (m_bHFlip) x = m_nWidth - 1 - x;
  // The mirror axis is that of the image proper, so the spare rows are left out of the height.
  // With a vertical flip a y below the image turns negative and is refused.
  if (m_bVFlip) y = (m_nHeight - kSpareRows) - 1 - y;
  if (x < 0 || x >= m_nWidth || y < 0 || y > m_nHeight) return false;
  // At width 10, (3, 2) is bit 23: byte 2, mask 0x80 >> 7 = 0x01.
  const int64_t index = int64_t(x) + int64_t(m_nWidth) * y;
  byte = size_t(index / 8);
  bit = uint8_t(0x80u >> (index % 8));
  return byte < m_pByteArray.size();
}

bool oZBitMask::isMaskedXY(bool defaultValue, int32_t x, int32_t y) const {
  // This test comes first, so a disabled mask answers false even off the mask, where an enabled
  // one gives the default.
  if (m_pByteArray.empty() || !m_bEnable) return false;
  size_t byte = 0;
  uint8_t bit = 0;
  if (!locate(x, y, byte, bit)) return defaultValue;
  return (m_pByteArray[byte] & bit) != 0;
}

bool oZBitMask::isMaskedY(int32_t x, int32_t y) const {
  return isMaskedXY(true, x, y);
}

void oZBitMask::setY(int32_t x, int32_t y) {
  size_t byte = 0;
  uint8_t bit = 0;
  if (locate(x, y, byte, bit)) m_pByteArray[byte] |= bit;
}

void oZBitMask::resetY(int32_t x, int32_t y) {
  size_t byte = 0;
  uint8_t bit = 0;
  if (locate(x, y, byte, bit)) m_pByteArray[byte] &= uint8_t(~bit);
}

void oZBitMask::invertY(int32_t x, int32_t y) {
  size_t byte = 0;
  uint8_t bit = 0;
  if (locate(x, y, byte, bit)) m_pByteArray[byte] ^= bit;
}

bool oZBitMask::plainRow(int32_t y, int64_t& rowStart) const {
  // The enable flag is not tested here: writes ignore it, and unpackRunY, which depends on it,
  // checks it itself.
  if (m_pByteArray.empty() || m_bHFlip || m_bVFlip || y < 0 || y > m_nHeight) return false;
  rowStart = int64_t(m_nWidth) * y;
  // The spare bytes hold 24 rows of bits, so every addressable row fits.
  return rowStart + m_nWidth <= int64_t(m_pByteArray.size()) * 8;
}

void oZBitMask::invertRunY(int32_t from, int32_t to, int32_t y) {
  int64_t rowStart = 0;
  if (!plainRow(y, rowStart)) {
    for (int32_t x = from; x <= to; ++x) invertY(x, y);
    return;
  }
  // Rows share bytes and have no padding, so a column off either side would land in the
  // neighbouring row; the run is clipped first.
  from = std::max(from, 0);
  to = std::min(to, m_nWidth - 1);
  if (from > to) return;
  const int64_t first = rowStart + from, last = rowStart + to;
  const size_t firstByte = size_t(first / 8), lastByte = size_t(last / 8);
  // `head` covers the bits from the run's first to the end of its byte, `tail` those from the
  // start of the last byte to the run's last. At width 10, columns 2 to 7 of row 1 are bits 12 to
  // 17: byte 1 is flipped with 0x0F and byte 2 with 0xC0.
  const auto head = uint8_t(0xFFu >> (first % 8));
  const auto tail = uint8_t(0xFFu << (7 - last % 8));
  if (firstByte == lastByte) {
    // With both ends in one byte, only the bits common to the two masks belong to the run.
    m_pByteArray[firstByte] ^= uint8_t(head & tail);
    return;
  }
  m_pByteArray[firstByte] ^= head;
  for (size_t i = firstByte + 1; i < lastByte; ++i) m_pByteArray[i] = uint8_t(~m_pByteArray[i]);
  m_pByteArray[lastByte] ^= tail;
}

void oZBitMask::unpackRunY(int32_t x, int32_t count, int32_t y, uint8_t set, uint8_t clear,
                           uint8_t* out) const {
  int64_t rowStart = 0;
  if (!m_bEnable || !plainRow(y, rowStart)) {
    for (int32_t i = 0; i < count; ++i) out[i] = isMaskedY(x + i, y) ? set : clear;
    return;
  }
  // Columns off the mask read as the default, set.
  const int64_t from = std::max<int64_t>(x, 0),
                to = std::max(from, std::min<int64_t>(int64_t(x) + count, m_nWidth));
  if (from >= to) {
    std::fill_n(out, count, set);
    return;
  }
  // For x = -2, count = 6 and width 10, `from` is 0 and `to` is 4: out[0] and out[1] take the
  // default, and out[2] to out[5] are read from the mask.
  std::fill(out, out + (from - x), set);
  std::fill(out + (to - x), out + count, set);
  uint8_t* put = out + (from - x);
  int64_t bit = rowStart + from;
  const int64_t end = rowStart + to;
  for (; bit < end && bit % 8 != 0; ++bit)
    *put++ = (m_pByteArray[size_t(bit / 8)] & (0x80u >> (bit % 8))) ? set : clear;
  // Whole bytes; the common empty and full ones as runs.
  for (; bit + 8 <= end; bit += 8, put += 8) {
    const uint8_t bits = m_pByteArray[size_t(bit / 8)];
    if (bits == 0 || bits == 0xFF) {
      std::fill_n(put, 8, bits ? set : clear);
      continue;
    }
    for (int k = 0; k < 8; ++k) put[k] = (bits & (0x80u >> k)) ? set : clear;
  }
  for (; bit < end; ++bit) *put++ = (m_pByteArray[size_t(bit / 8)] & (0x80u >> (bit % 8))) ? set : clear;
}

void oZBitMask::setAll() {
  std::fill_n(m_pByteArray.begin(), std::min(size_t(m_nSize), m_pByteArray.size()), uint8_t(0xFF));
}

void oZBitMask::resetAll() {
  std::fill_n(m_pByteArray.begin(), std::min(size_t(m_nSize), m_pByteArray.size()), uint8_t(0));
}

void oZBitMask::invertAll() {
  const size_t count = std::min(size_t(m_nSize), m_pByteArray.size());
  for (size_t i = 0; i < count; ++i) m_pByteArray[i] = uint8_t(~m_pByteArray[i]);
}

// Equal shapes mean equal m_nSize and storage, which lets the callers index both arrays with one
// counter.
bool oZBitMask::sameShape(const oZBitMask& other) const {
  return other.m_nWidth == m_nWidth && other.m_nHeight == m_nHeight &&
         other.m_pByteArray.size() == m_pByteArray.size();
}

void oZBitMask::copy(const oZBitMask& other) {
  if (!sameShape(other)) return;
  m_bHFlip = other.m_bHFlip;
  m_bVFlip = other.m_bVFlip;
  std::copy_n(other.m_pByteArray.begin(), size_t(m_nSize), m_pByteArray.begin());
}

void oZBitMask::add(const oZBitMask& other) {
  if (!sameShape(other)) return;
  // Bits are combined where they are stored: neither mask's flips are applied, here or in subtract
  // and EXOR.
  for (size_t i = 0; i < size_t(m_nSize); ++i) m_pByteArray[i] |= other.m_pByteArray[i];
}

void oZBitMask::subtract(const oZBitMask& other) {
  if (!sameShape(other)) return;
  for (size_t i = 0; i < size_t(m_nSize); ++i) m_pByteArray[i] &= uint8_t(~other.m_pByteArray[i]);
}

void oZBitMask::EXOR(const oZBitMask& other) {
  if (!sameShape(other)) return;
  for (size_t i = 0; i < size_t(m_nSize); ++i) m_pByteArray[i] ^= other.m_pByteArray[i];
}

void oZBitMask::getSizeWidthHeight(int32_t* size, int32_t* width, int32_t* height) const {
  // Null pointers are skipped. The size is the image proper in bytes, while the height includes
  // the three spare rows.
  if (size) *size = m_nSize;
  if (width) *width = m_nWidth;
  if (height) *height = m_nHeight;
}
