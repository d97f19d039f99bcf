/*
 * Finds the next pixel of a contour by table lookup. The last move selects a row of directions,
 * tryInOrder tests them in turn, and canMoveTo moves the walker to the first neighbour that
 * matches. The walker carries all state of a walk, so several walks can share one tracer.
 */
#include "extraction/ContourTracer.h"

namespace {

using D = ContourTracer::Direction;

struct Move {
  int dx;
  int dy;
};
// Indexed by direction code; entry 0 is no move, as codes start at 1.
constexpr Move kMoves[9] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// Search orders by last move (index 1..8).
constexpr int kOrder8[9][8] = {
    {},
    {D::kTL, D::kT, D::kTR, D::kR, D::kBR, D::kB, D::kBL, D::kL},
    {D::kBR, D::kB, D::kBL, D::kL, D::kTL, D::kT, D::kTR, D::kR},
    {D::kTR, D::kR, D::kBR, D::kB, D::kBL, D::kL, D::kTL, D::kT},
    {D::kBL, D::kL, D::kTL, D::kT, D::kTR, D::kR, D::kBR, D::kB},
    {D::kT, D::kTR, D::kR, D::kBR, D::kB, D::kBL, D::kL, D::kTL},
    {D::kL, D::kTL, D::kT, D::kTR, D::kR, D::kBR, D::kB, D::kBL},
    {D::kB, D::kBL, D::kL, D::kTL, D::kT, D::kTR, D::kR, D::kBR},
    {D::kR, D::kBR, D::kB, D::kBL, D::kL, D::kTL, D::kT, D::kTR},
};
// After a move right this starts at bottom left and turns anticlockwise on screen. As in the other
// tables, the way back comes last, so a walk retraces its step only at a dead end.
constexpr int kOrder8Clock[9][8] = {
    {},
    {D::kBL, D::kB, D::kBR, D::kR, D::kTR, D::kT, D::kTL, D::kL},
    {D::kTR, D::kT, D::kTL, D::kL, D::kBL, D::kB, D::kBR, D::kR},
    {D::kTL, D::kL, D::kBL, D::kB, D::kBR, D::kR, D::kTR, D::kT},
    {D::kBR, D::kR, D::kTR, D::kT, D::kTL, D::kL, D::kBL, D::kB},
    {D::kL, D::kBL, D::kB, D::kBR, D::kR, D::kTR, D::kT, D::kTL},
    {D::kB, D::kBR, D::kR, D::kTR, D::kT, D::kTL, D::kL, D::kBL},
    {D::kR, D::kTR, D::kT, D::kTL, D::kL, D::kBL, D::kB, D::kBR},
    {D::kT, D::kTL, D::kL, D::kBL, D::kB, D::kBR, D::kR, D::kTR},
};
// Only the four straight moves have a row.
constexpr int kOrder4[5][4] = {
    {},
    {D::kT, D::kR, D::kB, D::kL},
    {D::kB, D::kL, D::kT, D::kR},
    {D::kR, D::kB, D::kL, D::kT},
    {D::kL, D::kT, D::kR, D::kB},
};

}  // namespace

// Keeps the pointer without copying, so the pixels must outlive the walks. Rows may be padded, so
// rowPixels can exceed the width.
void ContourTracer::setGeometry(uint8_t* base, int width, int height, int rowPixels) {
  base_ = base;
  width_ = width;
  height_ = height;
  rowPixels_ = rowPixels;
}

bool ContourTracer::canMoveTo(int direction, Walker& walker, uint8_t compare) const {
  if (direction < kR || direction > kBL) return false;
  const Move move = kMoves[direction];
  const int x = walker.x + move.dx;
  const int y = walker.y + move.dy;
  // Checked before the pixel pointer is formed, so nothing outside the image is read.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  // The offset is signed because moves can go up or left: top left with 100 pixels per row is
  // (-100 - 1) * 4 = -404 bytes.
  uint8_t* pixel = walker.pixel + (ptrdiff_t(move.dy) * rowPixels_ + move.dx) * 4;
  if (pixel[0] != compare) return false;
  walker = {x, y, pixel, direction};
  return true;
}

bool ContourTracer::tryInOrder(const int* order, int count, Walker& walker, uint8_t compare) const {
  for (int i = 0; i < count; ++i) {
    // A failed test leaves the walker alone, so each direction is tried from the same pixel.
    if (canMoveTo(order[i], walker, compare)) return true;
  }
  return false;
}

bool ContourTracer::findNextContourPoint8Way(Walker& walker, uint8_t compare) const {
  // A default walker has direction 0, which has no search order; a walk needs a starting
  // direction.
  if (walker.dir < kR || walker.dir > kBL) return false;
  return tryInOrder(kOrder8[walker.dir], 8, walker, compare);
}

bool ContourTracer::findNextContourPoint8WayClock(Walker& walker, uint8_t compare) const {
  if (walker.dir < kR || walker.dir > kBL) return false;
  return tryInOrder(kOrder8Clock[walker.dir], 8, walker, compare);
}

bool ContourTracer::findNextContourPoint4Way(Walker& walker, uint8_t compare) const {
  if (walker.dir < kR || walker.dir > kT) return false;
  return tryInOrder(kOrder4[walker.dir], 4, walker, compare);
}

int ContourTracer::oppositeDirOfDir(int dir) {
  switch (dir) {
    case kR:
      return kL;
    case kL:
      return kR;
    case kB:
      return kT;
    case kT:
      return kB;
    case kBR:
      return kTL;
    case kTL:
      return kBR;
    case kTR:
      return kBL;
    case kBL:
      return kTR;
    // Codes outside 1 to 8 come back unchanged.
    default:
      return dir;
  }
}
