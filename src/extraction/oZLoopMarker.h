#pragma once

// Turns an image of painted loop strokes into a trimap in place and answers
// whether the loop encloses an area. Afterwards channel 0 is 255 inside the
// loop, 128 outside and 0 on the widened stroke band (unknown); channel 2 is
// 255 on the inner fringe of the blurred strokes and channel 1 is 255 on the
// outer fringe (the seeds of the two sides). The outside is filled from the
// border with the contour filler.
//
// What it leaves to callers: one thread per marker; the stroke image is
// changed in place and held only during markLoop.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/oZImage8Bit.h"
#include "extraction/ContourTracer.h"
#include "extraction/oZContourFiller.h"
#include "platform/graphics/Geometry.h"

class oZImage;

class oZLoopMarker {
 public:
  using Walker = ContourTracer::Walker;

  oZLoopMarker() = default;

  // Pixels with a non-zero R, G or B are strokes. True when more than 50
  // inner fringe pixels exist, that is when the loop closes. An image under
  // 3 × 3 answers false and is left as it was.
  bool markLoop(const std::shared_ptr<oZImage>& image);
  // Channel 0 = max(R, G, B), channels 1 and 2 = 0.
  static void transferRGBToRed(oZImage& image);
  // Fills the held image from its border where the border is not a stroke.
  void fillOuterArea();

  // Walks the anticlockwise 8-way contour of channel-0 = 255 pixels of
  // `image` from (x, y), marking each visited pixel (channel 1 = 255, alpha
  // 0); a walk that closes is kept in loops().
  void startTraversingFromXY(const std::shared_ptr<oZImage>& image, int x, int y);
  bool findNextContourPoint8WayClock(Walker& walker, uint8_t compare) const {
    return tracer_.findNextContourPoint8WayClock(walker, compare);
  }
  bool findNextContourPoint8WayAntiClock(Walker& walker, uint8_t compare) const {
    return tracer_.findNextContourPoint8Way(walker, compare);
  }
  bool findNextContourPoint4Way(Walker& walker, uint8_t compare) const {
    return tracer_.findNextContourPoint4Way(walker, compare);
  }
  const ContourTracer& tracer() const { return tracer_; }

  const std::vector<std::vector<plat::Point>>& loops() const { return mLoops; }
  const oZImage8Bit& strokes() const { return mStrokes; }
  const oZImage8Bit& red() const { return mRed; }
  const oZImage8Bit& green() const { return mGreen; }
  const oZImage8Bit& blue() const { return mBlue; }

 private:
  void holdImage(const std::shared_ptr<oZImage>& image);
  void fillFromBorder(int x, int y, int outerX, int outerY);

  std::shared_ptr<oZImage> mImage;
  ContourTracer tracer_;
  int mHeightMax = 0;
  int mWidthMax = 0;
  int mWidth = 0;
  int mHeight = 0;
  int mYPixelDistance = 0;
  oZContourFiller mFiller;
  std::vector<std::vector<plat::Point>> mLoops;
  oZImage8Bit mStrokes;
  oZImage8Bit mRed;
  oZImage8Bit mGreen;
  oZImage8Bit mBlue;
};
