#pragma once

// Rasterises a closed polyline, handed in vertex by vertex, into an
// oZBitMask by complementing horizontal spans against the fence column of
// the first vertex: an even-odd fill that needs no edge table. Records the
// bounding box of the tracked pixels.
//
// Calling order: startTracking with the first vertex, nextPoint with each
// further vertex, close; then read mask() and getLoopBoundingRect(). One
// object serves one outline (startTracking keeps the run state). Vertices off
// the raster are accepted: spans are clipped by the mask's addressing and
// the box may reach past the raster.

#include <cstdint>

#include "masks/oZBitMask.h"
#include "platform/graphics/Geometry.h"

class oZImage;

class oZLassoAlgo {
 public:
  explicit oZLassoAlgo(plat::Size size) { resetLasso(size); }

  void resetLasso(plat::Size size);
  void startTracking(plat::Point point);
  void nextPoint(plat::Point point);
  void close();
  // Walks from the last vertex handed in to `point` (a DDA in single
  // precision), tracking the start pixel of every step but not the end.
  void joinLastPoints(plat::Point point);
  void track(plat::Point point);
  plat::Rect getLoopBoundingRect() const;
  const oZBitMask& mask() const { return mask_; }
  plat::Size imageSize() const { return imageSize_; }

  // Writes the loop into the alpha of `image` (the raster's size): `inside`
  // pixels get 0 when selectInside, else 255, all others the opposite. A
  // feather radius above 0 stack-blurs the transition within the loop's box
  // grown by the radius; the row below that region repeats its last row.
  void writeIntoAlphaOfImage(oZImage& image, bool selectInside, int32_t featherRadius) const;

 private:
  void span(int32_t x, int32_t y);
  void writeHard(oZImage& image, uint8_t inside, uint8_t outside) const;
  void writeFeathered(oZImage& image, uint8_t inside, uint8_t outside, int32_t radius) const;

  oZBitMask mask_;
  int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
  plat::Point m_ptLast;
  plat::Point m_ptLast_of_Last;
  plat::Point m_ptStart;
  plat::Point m_ptBefSame;
  plat::Point m_ptSame;
  plat::Point m_ptInput;
  bool m_bInSameY = false;
  // Whether a span has changed the mask since it was made or cleared.
  bool m_bMaskTouched = false;
  plat::Size imageSize_;
};
