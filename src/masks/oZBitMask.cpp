#include "masks/oZBitMask.h"

#include <algorithm>

namespace {
constexpr int32_t kSpareRows = 3;
}

void oZBitMask::createMaskHeight(int32_t width, int32_t height) {
  m_pByteArray.clear();
  m_nWidth = std::max(width, 0);
  m_nHeight = std::max(height, 0) + kSpareRows;
  m_nSize = int32_t((int64_t(m_nWidth) * std::max(height, 0) + 7) / 8);
  m_pByteArray.assign(size_t(m_nSize) + size_t(kSpareRows) * size_t(m_nWidth), 0);
  resetAll();
}

bool oZBitMask::locate(int32_t x, int32_t y, size_t& byte, uint8_t& bit) const {
  if (m_pByteArray.empty()) return false;
  if (m_bHFlip) x = m_nWidth - 1 - x;
  if (m_bVFlip) y = (m_nHeight - kSpareRows) - 1 - y;
  if (x < 0 || x >= m_nWidth || y < 0 || y > m_nHeight) return false;
  const int64_t index = int64_t(x) + int64_t(m_nWidth) * y;
  byte = size_t(index / 8);
  bit = uint8_t(0x80u >> (index % 8));
  return byte < m_pByteArray.size();
}

bool oZBitMask::isMaskedXY(bool defaultValue, int32_t x, int32_t y) const {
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
  if (size) *size = m_nSize;
  if (width) *width = m_nWidth;
  if (height) *height = m_nHeight;
}
