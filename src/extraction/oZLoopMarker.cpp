/*
 * Floods an image twice from its border to separate loop interior, outside and stroke band. The
 * first fill runs against the sharp strokes and leaves alpha 0 outside, which tells on which side
 * of a stroke a faint blurred pixel lies; the second runs against the blurred strokes and gives
 * the final regions. Both fills and the contour walk go through the tracer, so holdImage has to
 * come first.
 */
#include "extraction/oZLoopMarker.h"

#include <algorithm>

#include "core/oZImage.h"
#include "gpu/KPCVImage.h"
#include "platform/foundation/Log.h"

namespace {

// Blurred stroke values in this range are the faint fringe of the strokes.
constexpr uint8_t kFringeLow = 1;
constexpr uint8_t kFringeHigh = 9;
constexpr int kMinimumInnerFringe = 50;

template <typename Each>
void forEachPixel(oZImage& image, Each each) {
  uint8_t* pixel = image.pixelArray();
  const size_t count = size_t(image.width()) * size_t(image.height());
  for (size_t i = 0; i < count; ++i, pixel += 4) each(pixel);
}

}  // namespace

// The tracer receives a raw pointer into the image, so mImage must keep that image alive while the
// tracer is used. The row distance is counted in pixels, not bytes.
void oZLoopMarker::holdImage(const std::shared_ptr<oZImage>& image) {
  mImage = image;
  mWidth = image->width();
  mHeight = image->height();
  mWidthMax = mWidth - 1;
  mHeightMax = mHeight - 1;
  mYPixelDistance = mWidth;
  tracer_.setGeometry(image->pixelArray(), mWidth, mHeight, mYPixelDistance);
}

bool oZLoopMarker::markLoop(const std::shared_ptr<oZImage>& image) {
  if (!image || image->width() < 3 || image->height() < 3) {
    plat::logWarning("oZLoopMarker: no loop can be marked in a {}x{} image", image ? image->width() : 0,
                     image ? image->height() : 0);
    return false;
  }
  holdImage(image);
  oZImage& strokes = *image;
  const plat::Size size = strokes.size();
  // Channel 0 is copied before the steps below overwrite it; fillFromBorder asks this copy whether
  // a border pixel was painted.
  mStrokes.initWithSizeAndValue(size, 0);
  mStrokes.copyFromChannel(strokes, 0);
  oZImage8Bit* blurred[3] = {&mRed, &mGreen, &mBlue};
  const int radii[3] = {10, 6, 3};
  for (int c = 0; c < 3; ++c) {
    blurred[c]->initWithSizeAndValue(size, 0);
    blurred[c]->copyFromChannel(strokes, c);
    blurred[c]->stackBlur(radii[c]);
  }

  transferRGBToRed(strokes);
  strokes.setAlpha(255);
  fillOuterArea();

  for (int c = 0; c < 3; ++c) blurred[c]->copyToChannel(strokes, c);
  transferRGBToRed(strokes);
  int innerFringe = 0;
  forEachPixel(strokes, [&](uint8_t* pixel) {
    if (pixel[0] < kFringeLow || pixel[0] > kFringeHigh) return;
    if (pixel[3] != 0) {
      // 128 is a temporary mark. The last pass clears each 255 in channel 2 and raises 128 to 255,
      // so an inner fringe written as 255 here would be lost.
      pixel[2] = 128;
      ++innerFringe;
    } else {
      pixel[1] = 255;
    }
  });

  // Alpha still holds the marks of the first fill; without this reset fillFromBorder would take
  // the outside as already filled and start no fill there.
  strokes.setAlpha(255);
  fillOuterArea();
  forEachPixel(strokes, [](uint8_t* pixel) {
    if (pixel[3] == 0) pixel[0] = 128;
    if (pixel[2] == 255) {
      pixel[2] = 0;
    } else if (pixel[2] == 128) {
      pixel[2] = 255;
    }
  });
  strokes.forceDirty();
  mLoops.clear();
  mImage.reset();
  return innerFringe > kMinimumInnerFringe;
}

void oZLoopMarker::transferRGBToRed(oZImage& image) {
  forEachPixel(image, [](uint8_t* pixel) {
    pixel[0] = std::max({pixel[0], pixel[1], pixel[2]});
    pixel[1] = 0;
    pixel[2] = 0;
  });
}

void oZLoopMarker::fillOuterArea() {
  if (!mImage) {
    plat::logError("oZLoopMarker: fillOuterArea without an image");
    return;
  }
  // Strokes become wall, everything else region.
  forEachPixel(*mImage, [](uint8_t* pixel) { pixel[0] = pixel[0] == 0 ? 255 : 0; });
  for (int x = 1; x <= mWidthMax; ++x) {
    fillFromBorder(x, 1, x, 0);
    fillFromBorder(x, mHeight - 2, x, mHeightMax);
  }
  for (int y = 1; y <= mHeightMax; ++y) {
    fillFromBorder(1, y, 0, y);
    fillFromBorder(mWidth - 2, y, mWidthMax, y);
  }
}

// Fills from (x, y) when it is unfilled region and the border pixel beside
// it was not painted.
void oZLoopMarker::fillFromBorder(int x, int y, int outerX, int outerY) {
  const uint8_t* pixel = tracer_.pixelAt(x, y);
  if (pixel[0] != 255 || pixel[3] != 255 || mStrokes.getPixelY(outerX, outerY) != 0) return;
  KPCVImage view(mImage);
  mFiller.floodFillAtPointFillMode(view, {double(x), double(y)}, 0);
}

void oZLoopMarker::startTraversingFromXY(const std::shared_ptr<oZImage>& image, int x, int y) {
  if (!image || image->isEmpty() || x < 0 || y < 0 || x >= image->width() || y >= image->height()) {
    plat::logWarning("oZLoopMarker: no contour walk from ({}, {})", x, y);
    return;
  }
  holdImage(image);
  std::vector<plat::Point> points;
  Walker walker = tracer_.walkerAt(x, y, ContourTracer::kR);
  const auto visit = [&](const Walker& at) {
    at.pixel[1] = 255;
    at.pixel[3] = 0;
    points.push_back({double(at.x), double(at.y)});
  };
  visit(walker);
  for (size_t steps = 0; findNextContourPoint8WayAntiClock(walker, 255); ++steps) {
    // Reaching the start is not enough to close the loop. A copy of the walker tries one more
    // step, and the points are kept if that step fails or lands on a pixel whose channel 2 is 0;
    // otherwise the walk passes through the start and goes on.
    if (walker.x == x && walker.y == y) {
      Walker ahead = walker;
      if (!findNextContourPoint8WayAntiClock(ahead, 255) || ahead.pixel[2] == 0) {
        mLoops.push_back(std::move(points));
        break;
      }
    }
    // Bounds a walk that never closes: its points are dropped, but the marks it made stay in the
    // image.
    if (steps > tracer_.stepLimit()) {
      plat::logError("oZLoopMarker: the walk from ({}, {}) did not close within {} steps", x, y,
                     tracer_.stepLimit());
      break;
    }
    visit(walker);
  }
  image->forceDirty();
  mImage.reset();
}
