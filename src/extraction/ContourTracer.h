#pragma once

// One step of a contour walk over RGBA pixels: channel 0 of a neighbour must
// equal a compare value exactly, and the neighbours are tried in an order
// fixed by the direction of the last move. Shared by the contour filler and
// the loop marker.
//
// Direction codes (y grows downwards): 1 R, 2 L, 3 B, 4 T, 5 BR, 6 TR, 7 TL,
// 8 BL. A step never leaves the image; a failed step changes nothing.

#include <cstddef>
#include <cstdint>

class ContourTracer {
 public:
  enum Direction : int { kR = 1, kL = 2, kB = 3, kT = 4, kBR = 5, kTR = 6, kTL = 7, kBL = 8 };

  // Where a walk stands: position, its pixel and the last move.
  struct Walker {
    int x = 0;
    int y = 0;
    uint8_t* pixel = nullptr;
    int dir = 0;
  };

  // `rowPixels` is the distance from one row to the next in pixels.
  void setGeometry(uint8_t* base, int width, int height, int rowPixels);
  uint8_t* pixelAt(int x, int y) const { return base_ + (size_t(y) * size_t(rowPixels_) + size_t(x)) * 4; }
  Walker walkerAt(int x, int y, int dir) const { return {x, y, pixelAt(x, y), dir}; }
  int width() const { return width_; }
  int height() const { return height_; }
  // An upper bound on the steps of any walk around one contour; a walk that
  // reaches it is reported as a fault.
  size_t stepLimit() const { return size_t(width_) * size_t(height_) * 8 + 16; }

  // The neighbour test of one direction: inside the image and channel 0
  // equal to `compare`; on success the walker moves and takes the direction.
  bool canMoveTo(int direction, Walker& walker, uint8_t compare) const;
  bool canMoveToR(Walker& w, uint8_t compare) const { return canMoveTo(kR, w, compare); }
  bool canMoveToL(Walker& w, uint8_t compare) const { return canMoveTo(kL, w, compare); }
  bool canMoveToB(Walker& w, uint8_t compare) const { return canMoveTo(kB, w, compare); }
  bool canMoveToT(Walker& w, uint8_t compare) const { return canMoveTo(kT, w, compare); }
  bool canMoveToBR(Walker& w, uint8_t compare) const { return canMoveTo(kBR, w, compare); }
  bool canMoveToTR(Walker& w, uint8_t compare) const { return canMoveTo(kTR, w, compare); }
  bool canMoveToTL(Walker& w, uint8_t compare) const { return canMoveTo(kTL, w, compare); }
  bool canMoveToBL(Walker& w, uint8_t compare) const { return canMoveTo(kBL, w, compare); }

  // 8-way, starting 135° anticlockwise from the last move and turning
  // clockwise on screen.
  bool findNextContourPoint8Way(Walker& walker, uint8_t compare) const;
  // The mirror image of the 8-way order.
  bool findNextContourPoint8WayClock(Walker& walker, uint8_t compare) const;
  // 4-way, a left turn first, then clockwise; fails after a diagonal move.
  bool findNextContourPoint4Way(Walker& walker, uint8_t compare) const;

  static int oppositeDirOfDir(int dir);

 private:
  bool tryInOrder(const int* order, int count, Walker& walker, uint8_t compare) const;

  uint8_t* base_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int rowPixels_ = 0;
};
