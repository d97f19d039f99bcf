/*
 * Rasterises a freehand loop into a bit mask by parity, then writes the mask into an image's
 * alpha. The calls run resetLasso, startTracking, nextPoint for each new point, close, then
 * writeIntoAlphaOfImage. Each segment is stepped pixel by pixel into track(), which inverts a run
 * between the pixel and the start's column whenever the outline enters a new row. Columns inverted
 * an odd number of times are inside. The bounding box gathered on the way limits how much of the
 * mask the writers read.
 */
#include "masks/oZLassoAlgo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/oZImage.h"
#include "core/oZImage8Bit.h"

namespace {

int32_t truncated(double value) {
  return int32_t(std::trunc(value));
}

// One byte per pixel into the alpha bytes of a run of RGBA pixels. Whole
// pixels are read and written, which the compiler turns into vector
// operations; single bytes four apart it stores one by one.
void copyIntoAlpha(const uint8_t* alpha, int32_t count, uint8_t* rgba) {
  if constexpr (std::endian::native != std::endian::little) {
    for (int32_t i = 0; i < count; ++i) rgba[size_t(i) * 4 + 3] = alpha[i];
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, rgba + size_t(i) * 4, 4);
    // On a little-endian machine the fourth byte in memory is the word's top one, hence the shift
    // by 24: bytes 11 22 33 FF with alpha 80 go from 0xFF332211 to 0x80332211.
    pixel = (pixel & 0x00FFFFFFu) | (uint32_t(alpha[i]) << 24);
    std::memcpy(rgba + size_t(i) * 4, &pixel, 4);
  }
}

}  // namespace

void oZLassoAlgo::resetLasso(plat::Size size) {
  minX = minY = 0;
  maxX = truncated(size.width);
  maxY = truncated(size.height);
  mask_ = oZBitMask();
  mask_.createMaskHeight(truncated(size.width), truncated(size.height));
  m_bMaskTouched = false;
  imageSize_ = size;
  m_bInSameY = false;
}

void oZLassoAlgo::startTracking(plat::Point point) {
  m_ptInput = m_ptLast_of_Last = m_ptStart = m_ptLast = point;
  // The box starts inside out, minimum at the far corner and maximum at 0, so that tracked pixels
  // pull it into place. If nothing is tracked it stays that way, and writeHard finds no column or
  // row to read.
  minX = truncated(imageSize_.width);
  minY = truncated(imageSize_.height);
  maxX = maxY = 0;
  // A fresh mask is already clear.
  if (m_bMaskTouched) mask_.resetAll();
  m_bMaskTouched = false;
}

void oZLassoAlgo::nextPoint(plat::Point point) {
  joinLastPoints(point);
  m_ptInput = point;
}

void oZLassoAlgo::close() {
  joinLastPoints(m_ptStart);
}

void oZLassoAlgo::joinLastPoints(plat::Point point) {
  const int32_t a = truncated(point.x), c = truncated(point.y);
  const int32_t b = truncated(m_ptInput.x), d = truncated(m_ptInput.y);
  // Without this a repeated point would divide 0 by 0 below.
  if (a == b && c == d) return;
  const float dx = float(a - b), dy = float(c - d);
  float x = float(b), y = float(d);
  if (std::fabs(dy) > std::fabs(dx)) {
    const float slope = dx / dy, end = float(c);
    const bool down = end > y;
    // The longer axis moves in whole steps from one integer to another, so the float comparison is
    // met exactly. The end point is left out because the next segment starts with it: (0, 0) to
    // (2, 4) tracks (0, 0), (0.5, 1), (1, 2) and (1.5, 3).
    while (y != end) {
      track({double(x), double(y)});
      y += down ? 1.0f : -1.0f;
      x = down ? x + slope : x - slope;
    }
  } else {
    const float slope = dy / dx, end = float(a);
    const bool right = end > x;
    while (x != end) {
      track({double(x), double(y)});
      x += right ? 1.0f : -1.0f;
      y = right ? y + slope : y - slope;
    }
  }
}

void oZLassoAlgo::span(int32_t x, int32_t y) {
  const int32_t fence = truncated(m_ptStart.x);
  // Pixels right of the start's column cover from the column after it up to themselves; the others
  // cover from themselves through it. With the start at 10, crossings at 4 and 15 invert 4..10 and
  // 11..15, so 4..15 is inside. Crossings at 12 and 15 invert 11..12 and 11..15, which leaves
  // 13..15.
  const int32_t from = x > fence ? truncated(m_ptStart.x + 1) : x;
  const int32_t to = x > fence ? x : fence;
  // Only the addressable part of a span can change a bit.
  mask_.invertRunY(std::max(from, -1), std::min(to, mask_.width()), y);
  m_bMaskTouched = true;
}

void oZLassoAlgo::track(plat::Point point) {
  const int32_t x = truncated(point.x), y = truncated(point.y);
  maxX = std::max(maxX, x);
  minX = std::min(minX, x);
  maxY = std::max(maxY, y);
  minY = std::min(minY, y);
  // A run along one row is only remembered here, and judged when the outline leaves it. Rows 4, 5,
  // 5, 4 give (5 - 4) * (5 - 4) = 1, so row 5 takes a second span; rows 4, 5, 5, 6 give -1 and it
  // keeps its one.
  if (y == truncated(m_ptLast.y)) {
    if (!m_bInSameY) m_ptBefSame = m_ptLast_of_Last;
    m_ptSame = {double(x), double(y)};
    m_bInSameY = true;
  } else {
    // A run whose rows before and after lie on the same side is a peak or a
    // valley: its row is crossed twice, so it takes one more span.
    if (m_bInSameY && truncated(m_ptSame.y - y) * truncated(m_ptSame.y - m_ptBefSame.y) >= 1)
      span(truncated(m_ptSame.x), truncated(m_ptSame.y));
    span(x, y);
    // A one-pixel spike: one row away and straight back.
    if (y == truncated(m_ptLast_of_Last.y)) span(truncated(m_ptLast.x), truncated(m_ptLast.y));
    m_bInSameY = false;
  }
  m_ptLast_of_Last = m_ptLast;
  m_ptLast = {double(x), double(y)};
}

// The size is the last column or row minus the first, one less than the number covered: columns 3
// to 7 give a width of 4. Readers have to count the far edge in.
plat::Rect oZLassoAlgo::getLoopBoundingRect() const {
  return {double(minX), double(minY), double(maxX - minX), double(maxY - minY)};
}

void oZLassoAlgo::writeIntoAlphaOfImage(oZImage& image, bool selectInside, int32_t featherRadius) const {
  // Selected pixels get alpha 0 and the rest 255 when selecting inside; otherwise the two are
  // swapped.
  const uint8_t inside = selectInside ? 0 : 255;
  const uint8_t outside = uint8_t(255 - inside);
  if (featherRadius == 0) {
    writeHard(image, inside, outside);
  } else {
    writeFeathered(image, inside, outside, featherRadius);
  }
  image.forceAlphaDirty();
  image.forceDirty();
}

void oZLassoAlgo::writeHard(oZImage& image, uint8_t inside, uint8_t outside) const {
  const plat::Rect box = getLoopBoundingRect();
  const int32_t left = truncated(box.origin.x), right = truncated(box.origin.x + box.size.width);
  const int32_t top = truncated(box.origin.y), bottom = truncated(box.origin.y + box.size.height);
  const int32_t width = image.width();
  // Only the box's columns and rows read the mask; the rest is outside.
  const int32_t from = std::clamp(left, 0, width), to = std::clamp(right + 1, from, width);
  const std::vector<uint8_t> blank(size_t(width), outside);
  std::vector<uint8_t> row = blank;
  uint8_t* pixels = image.pixelArray();
  for (int32_t j = 0; j < image.height(); ++j) {
    const bool inBox = j >= top && j <= bottom && from < to;
    // Only from..to is rewritten, so the columns beside the box keep the outside value that `row`
    // was created with.
    if (inBox) mask_.unpackRunY(from, to - from, j, inside, outside, row.data() + from);
    copyIntoAlpha(inBox ? row.data() : blank.data(), width, pixels + size_t(j) * size_t(width) * 4);
  }
}

void oZLassoAlgo::writeFeathered(oZImage& image, uint8_t inside, uint8_t outside, int32_t radius) const {
  const plat::Rect box = getLoopBoundingRect();
  const double w = image.width(), h = image.height();
  // The box grows by the radius on each side, within the image, to give the blur outside pixels to
  // fade into.
  const int32_t left = truncated(std::max(box.origin.x - radius, 0.0));
  const int32_t top = truncated(std::max(box.origin.y - radius, 0.0));
  const int32_t right = truncated(std::min(box.origin.x + box.size.width + radius, w - 1));
  const int32_t bottom = truncated(std::min(box.origin.y + box.size.height + radius, h - 1));
  image.setAlpha(outside);
  if (right <= left || bottom <= top) return;
  oZImage8Bit region(plat::Size{double(right - left), double(bottom - top)});
  const auto regionRow = [&region](int32_t j) {
    return region.pixelBuffer() + size_t(j) * size_t(region.width());
  };
  for (int32_t j = 0; j < region.height(); ++j)
    mask_.unpackRunY(left, region.width(), top + j, inside, outside, regionRow(j));
  region.stackBlur(radius);
  uint8_t* pixels = image.pixelArray();
  const auto put = [&](int32_t regionRowIndex, int32_t imageRow) {
    copyIntoAlpha(regionRow(regionRowIndex), region.width(),
                  pixels + (size_t(imageRow) * size_t(image.width()) + size_t(left)) * 4);
  };
  for (int32_t j = 0; j < region.height(); ++j) put(j, top + j);
  // The region's height is bottom - top, one row short of `bottom`, so its last row is used twice.
  // With top 10 and bottom 20, region rows 0 to 9 fill image rows 10 to 19, and row 9 also fills
  // row 20.
  put(region.height() - 1, bottom);
}
