/*
 * Fills a region in three passes along a wall contour, with the pixels' own bytes as shared state.
 * A fill checks the view, turns the border into wall and climbs from the seed to a starting wall
 * pixel. The first pass inverts alpha between contour and fence, the second restores the contour's
 * own alpha, and the third scans spans for wall pixels still covered and inverts those islands
 * back. Without the second pass the outline itself would pass for an island. The tracer gets its
 * geometry in prepare, so that must precede every walk.
 */
#include "extraction/oZContourFiller.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>

#include "gpu/KPCVImage.h"
#include "platform/foundation/Log.h"

namespace {

constexpr uint8_t kWall = 0;
constexpr uint8_t kRegion = 255;
constexpr uint8_t kIslandMark = 4;

// A pixel's bytes as one native word: the span loops then work a word at a
// time, which the compiler turns into vector code.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// The word is copied from memory as it lies, so the masks for bytes 0 and 3 swap with the byte
// order.
constexpr uint32_t kRedBits = kLittleEndian ? 0x000000FFu : 0xFF000000u;
constexpr uint32_t kAlphaBits = kLittleEndian ? 0xFF000000u : 0x000000FFu;

// Copying with memcpy allows any alignment of the pixel pointer and keeps to the aliasing rules.
uint32_t wordAt(const uint8_t* pixel) {
  uint32_t word = 0;
  std::memcpy(&word, pixel, sizeof(word));
  return word;
}

// The XOR turns 255 into 0 and back and leaves the other three bytes alone. A pixel covered by two
// spans is therefore unchanged, and only an odd number of spans fills it; the fence fill rests on
// this.
void invertAlpha(uint8_t* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t word = wordAt(pixels + 4 * i) ^ kAlphaBits;
    std::memcpy(pixels + 4 * i, &word, sizeof(word));
  }
}

// A wall pixel the fill covered: red and alpha both 0.
constexpr uint32_t kFilledWallBits = kRedBits | kAlphaBits;
constexpr int kScanChunk = 16;

// Whether none of the kScanChunk pixels from `pixels` is a covered wall pixel.
bool noFilledWall(const uint8_t* pixels) {
  // Starting from the largest masked value, the minimum reaches 0 only if some pixel has red and
  // alpha both 0. A wall pixel at alpha 255 still contributes its alpha bits.
  uint32_t least = kFilledWallBits;
  for (int i = 0; i < kScanChunk; ++i) least = std::min(least, wordAt(pixels + 4 * i) & kFilledWallBits);
  return least != 0;
}

}  // namespace

bool oZContourFiller::prepare(KPCVImage& image, const plat::Point& point, int& x, int& y) {
  const plat::Size size = image.size();
  // Three by three is the smallest image that keeps an inner pixel once the outer ring is wall.
  if (!image.hasPixels() || size.width < 3 || size.height < 3) {
    plat::logWarning("oZContourFiller: nothing to fill in a {}x{} view{}", size.width, size.height,
                     image.hasPixels() ? "" : " without pixels");
    return false;
  }
  // The negated form also refuses a NaN coordinate, as comparisons with NaN are false. Fractions
  // are cut off further down, so 12.7 becomes column 12.
  if (!(point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height)) {
    plat::logWarning("oZContourFiller: seed ({}, {}) outside the {}x{} image", point.x, point.y, size.width,
                     size.height);
    return false;
  }
  mWidth = static_cast<int>(size.width);
  mHeight = static_cast<int>(size.height);
  mWidthMax = mWidth - 1;
  mHeightMax = mHeight - 1;
  // Row stride in pixels, not bytes: a width of 100 with 16 extra bytes per row gives 104.
  mYPixelDistance = mWidth + image.extraBytes() / 4;
  tracer_.setGeometry(image.getPixelY(0, 0), mWidth, mHeight, mYPixelDistance);
  x = static_cast<int>(point.x);
  y = static_cast<int>(point.y);
  return true;
}

void oZContourFiller::floodFillAtPointFillMode(KPCVImage& image, const plat::Point& point, int /*fillMode*/) {
  int x = 0;
  int y = 0;
  if (!prepare(image, point, x, y)) return;
  padImage();
  // Climb to the wall above the seed; when that wall is an island inside the
  // region (the region's contour passes above it), climb on past it.
  int wall = -1;
  // Each round starts higher than the last, so the loop ends. Say the seed is at row 40 and an
  // island's wall at row 30: the walk from row 31 meets the column again at row 12, the climb goes
  // on to a wall at row 10, and the walk from row 11 answers 11, which accepts that wall.
  for (int from = y;;) {
    wall = from;
    while (wall >= 0 && tracer_.pixelAt(x, wall)[0] != 0) --wall;
    const int answer = traverseTill(x, wall + 1);
    if (answer == wall + 1) break;
    from = answer;
  }
  if (wall < 0) {
    plat::logError("oZContourFiller: no wall above ({}, {}) although the border is wall", x, y);
    return;
  }
  // From here on seedPoint() gives the wall pixel where the contour starts, not the point the
  // caller passed.
  seedPoint_ = {double(x), double(wall)};
  traverseContourFrom(x, wall);
  resetContour(x, wall, ContourTracer::kT, 255);
  runIslandFinder(x, wall);
  unpadImage();
}

void oZContourFiller::padImage() {
  for (int x = 0; x < mWidth; ++x) {
    tracer_.pixelAt(x, 0)[0] = kWall;
    tracer_.pixelAt(x, mHeightMax)[0] = kWall;
  }
  for (int y = 0; y < mHeight; ++y) {
    tracer_.pixelAt(0, y)[0] = kWall;
    tracer_.pixelAt(mWidthMax, y)[0] = kWall;
  }
}

// Only alpha 0 is carried outwards. The rows must come before the columns: corner (0, 0) reads (1,
// 0), which the first loop has just set from (1, 1).
void oZContourFiller::unpadImage() {
  for (int x = 0; x < mWidth; ++x) {
    if (tracer_.pixelAt(x, 1)[3] == 0) tracer_.pixelAt(x, 0)[3] = 0;
    if (tracer_.pixelAt(x, mHeight - 2)[3] == 0) tracer_.pixelAt(x, mHeightMax)[3] = 0;
  }
  for (int y = 0; y < mHeight; ++y) {
    if (tracer_.pixelAt(1, y)[3] == 0) tracer_.pixelAt(0, y)[3] = 0;
    if (tracer_.pixelAt(mWidth - 2, y)[3] == 0) tracer_.pixelAt(mWidthMax, y)[3] = 0;
  }
}

// Counts one step of a walk in the caller's counter. The callers stop on true, so a contour that
// never closes ends in a log line and a partial result instead of an endless loop.
bool oZContourFiller::atLimit(size_t& steps, const char* walk, int x, int y) const {
  if (++steps <= tracer_.stepLimit()) return false;
  plat::logError("oZContourFiller: {} from ({}, {}) did not close within {} steps in a {}x{} image", walk, x,
                 y, tracer_.stepLimit(), mWidth, mHeight);
  return true;
}

// Walks the region's 4-way contour from (x, y); answers the first row at which
// the walk stands in column x above y, else y.
int oZContourFiller::traverseTill(int x, int y) {
  Walker walker = tracer_.walkerAt(x, y, ContourTracer::kB);
  if (!tracer_.findNextContourPoint4Way(walker, kRegion)) return y;
  const int firstDir = walker.dir;
  int returns = 0;
  size_t steps = 0;
  for (;;) {
    if (walker.x == x && walker.y < y) return walker.y;
    if (walker.x == x && walker.y == y) {
      ++returns;
      // The first return to the start ends the walk unless it arrives opposite to the first step;
      // then the walk may have come back along a narrow branch and goes on until the second
      // return.
      if (returns == 2 || walker.dir != oppositeDirOfDir(firstDir)) return y;
    }
    if (!tracer_.findNextContourPoint4Way(walker, kRegion)) return y;
    if (atLimit(steps, "the climb's contour walk", x, y)) return y;
  }
}

// The last positions restart at -1, a row no pixel has, so the first point fed in counts as a new
// row and closes a span.
void oZContourFiller::resetLine(LineState& line, int x, int y) {
  line = LineState{};
  line.startX = x;
  line.startY = y;
}

// Entering a row covers it once; leaving a run that turned back covers it again. With the fence at
// 0, a run on row 6 from column 5 to 8, entered from row 5 and left to row 5, toggles 1..5 and
// 1..8, so 6..8 stay inverted. Left to row 7 instead, it counts only once.
template <typename Span>
void oZContourFiller::lineStep(LineState& line, int x, int y, Span span) {
  if (y == line.lastY) {
    if (!line.inSameY) {
      line.befSameX = line.lastOfLastX;
      line.befSameY = line.lastOfLastY;
    }
    line.sameX = x;
    line.sameY = y;
    line.inSameY = true;
  } else {
    if (line.inSameY) {
      line.afSameX = x;
      line.afSameY = y;
      // A run whose neighbours lie on the same side is a horizontal extremum.
      if ((line.sameY - y) * (line.sameY - line.befSameY) > 0) span(line.sameY, line.sameX);
    }
    span(y, x);
    // A one-pixel excursion to another row and back.
    if (line.lastOfLastY == y) span(line.lastY, line.lastX);
    line.inSameY = false;
  }
  // The older pair takes the newer one before that is overwritten, since the excursion test looks
  // two points back.
  line.lastOfLastX = line.lastX;
  line.lastOfLastY = line.lastY;
  line.lastX = x;
  line.lastY = y;
}

// The fence column belongs to the left side, so neighbouring spans never count it twice. With the
// fence at 10, column 13 toggles 11..13, column 10 toggles 10 alone and column 7 toggles 7..10.
void oZContourFiller::toggleSpan(int fence, int row, int column) {
  const int from = column > fence ? fence + 1 : column;
  const int to = column > fence ? column : fence;
  invertAlpha(tracer_.pixelAt(from, row), to - from + 1);
}

void oZContourFiller::traverseContourFrom(int x, int y) {
  resetLine(line_, x, y);
  const auto toggle = [&](int row, int column) { toggleSpan(line_.startX, row, column); };
  Walker walker = tracer_.walkerAt(x, y, ContourTracer::kT);
  lineStep(line_, x, y, toggle);
  walker.pixel[2] = 0;
  size_t steps = 0;
  while (tracer_.findNextContourPoint8Way(walker, kWall)) {
    lineStep(line_, walker.x, walker.y, toggle);
    if (walker.x == x && walker.y == y) {
      // The start may be a junction with another branch to follow. A copy of the walker looks one
      // step ahead: channel 2 at 0 there means that way is already walked, so wall pixels must not
      // hold 0 in it beforehand.
      Walker ahead = walker;
      if (!tracer_.findNextContourPoint8Way(ahead, kWall) || ahead.pixel[2] == 0) break;
    }
    walker.pixel[2] = 0;
    if (atLimit(steps, "the wall contour", x, y)) break;
  }
}

void oZContourFiller::resetContour(int x, int y, int dir, uint8_t value) {
  Walker walker = tracer_.walkerAt(x, y, dir);
  walker.pixel[3] = value;
  walker.pixel[2] = value;
  int firstDir = 0;
  int returns = 0;
  size_t steps = 0;
  while (tracer_.findNextContourPoint8Way(walker, kWall)) {
    // 0 stands for no step taken yet, so only the first direction is kept.
    if (firstDir == 0) firstDir = walker.dir;
    if (walker.x == x && walker.y == y) {
      ++returns;
      if (returns > 1 || walker.dir != oppositeDirOfDir(firstDir)) break;
    }
    walker.pixel[3] = value;
    walker.pixel[2] = value;
    if (atLimit(steps, "the contour reset", x, y)) break;
  }
}

void oZContourFiller::runIslandFinder(int x, int y) {
  resetLine(line_, x, y);
  const auto examine = [&](int row, int column) { examineSpan(row, column); };
  Walker walker = tracer_.walkerAt(x, y, ContourTracer::kT);
  lineStep(line_, x, y, examine);
  size_t steps = 0;
  // The step comes before the test because the walk begins on the very pixel that ends it.
  do {
    tracer_.findNextContourPoint8Way(walker, kWall);
    lineStep(line_, walker.x, walker.y, examine);
    if (atLimit(steps, "the island search", x, y)) break;
  } while (walker.x != x || walker.y != y);
}

// Filled wall pixels of a span, from the fence outwards, belong to islands.
// Runs of pixels with none are passed over a chunk at a time; a found island
// changes pixels further on, so the scan reads on after it.
void oZContourFiller::examineSpan(int row, int column) {
  const int fence = line_.startX;
  const auto examine = [&](int x, int hint) {
    const uint8_t* pixel = tracer_.pixelAt(x, row);
    if ((wordAt(pixel) & kFilledWallBits) == 0) findContourEdgeAndMarkIsland(x, row, pixel, hint);
  };
  if (column > fence) {
    for (int x = fence + 1; x <= column;) {
      // A chunk is skipped only if it fits whole: from x = 1 to column 16 the difference is 15,
      // exactly 16 pixels.
      if (column - x >= kScanChunk - 1 && noFilledWall(tracer_.pixelAt(x, row))) {
        x += kScanChunk;
        continue;
      }
      examine(x++, 1);
    }
    return;
  }
  // Starts on the fence itself, matching the spans of toggleSpan, which give the fence column to
  // the left side.
  for (int x = fence; x >= column;) {
    if (x - column >= kScanChunk - 1 && noFilledWall(tracer_.pixelAt(x - kScanChunk + 1, row))) {
      x -= kScanChunk;
      continue;
    }
    examine(x--, 0);
  }
}

void oZContourFiller::findContourEdgeAndMarkIsland(int x, int y, const uint8_t* pixel, int hint) {
  if (pixel[1] == kIslandMark) return;
  if (y > 0 && tracer_.pixelAt(x, y - 1)[0] == kRegion) {
    removeIslandFrom(x, y - 1, ContourTracer::kT);
  } else if (y < mHeightMax && tracer_.pixelAt(x, y + 1)[0] == kRegion) {
    removeIslandFrom(x, y + 1, ContourTracer::kB);
  } else {
    // The side looked at is the one nearer the fence, which the scan has just passed. A covered
    // wall pixel without a region pixel above, below or there is left as it is.
    const int side = hint == 1 ? x - 1 : x + 1;
    if (side >= 0 && side <= mWidthMax && tracer_.pixelAt(side, y)[0] == kRegion) {
      removeIslandFrom(side, y, ContourTracer::kR);
    }
  }
}

// Starts on a region pixel beside the island and toggles the spans of that contour, which brings
// the enclosed wall back to its alpha before the fill. The scan then no longer sees it as covered.
void oZContourFiller::removeIslandFrom(int x, int y, int dir) {
  resetLine(island_, x, y);
  const auto toggle = [&](int row, int column) { toggleSpan(island_.startX, row, column); };
  lineStep(island_, x, y, toggle);
  Walker walker = tracer_.walkerAt(x, y, dir);
  size_t steps = 0;
  while (tracer_.findNextContourPoint8Way(walker, kRegion)) {
    lineStep(island_, walker.x, walker.y, toggle);
    walker.pixel[1] = kIslandMark;
    if (walker.x == x && walker.y == y) break;
    if (atLimit(steps, "the island contour", x, y)) break;
  }
  // The toggling also hit the contour's own region pixels, which belong to the fill, so their
  // alpha goes back to 0. The same start and direction lead this walk along the same contour.
  resetIslandContour(x, y, dir, 0);
}

void oZContourFiller::resetIslandContour(int x, int y, int dir, uint8_t value) {
  Walker walker = tracer_.walkerAt(x, y, dir);
  walker.pixel[3] = value;
  size_t steps = 0;
  while (tracer_.findNextContourPoint8Way(walker, kRegion)) {
    if (walker.x == x && walker.y == y) break;
    walker.pixel[3] = value;
    if (atLimit(steps, "the island reset", x, y)) break;
  }
}

void oZContourFiller::mark(KPCVImage& image, int x, int y) {
  const plat::Size size = image.size();
  if (!image.hasPixels()) return;
  // The end is inclusive, hence 99 for 100 pixels; x = -20 marks columns 0 to 79.
  const int x2 = std::min(x + 99, static_cast<int>(size.width) - 1);
  const int y2 = std::min(y + 99, static_cast<int>(size.height) - 1);
  for (int row = std::max(0, y); row <= y2; ++row) {
    for (int column = std::max(0, x); column <= x2; ++column) image.getPixelY(column, row)[3] = 0;
  }
}

void oZContourFiller::printImageFromCyDimChannel(KPCVImage& image, int cx, int cy, int dim, int channel) {
  printImageFromCyDimChannel(image, cx, cy, dim, channel, std::cout);
}

void oZContourFiller::printImageFromCyDimChannel(KPCVImage& image, int cx, int cy, int dim, int channel,
                                                 std::ostream& out) {
  const plat::Size size = image.size();
  if (!image.hasPixels() || channel < 0 || channel > 3) return;
  // Pixels outside print a blank, so the shape holds at the edges: dim 2 gives 5 lines of 5
  // characters.
  for (int y = cy - dim; y <= cy + dim; ++y) {
    for (int x = cx - dim; x <= cx + dim; ++x) {
      if (x < 0 || y < 0 || x >= size.width || y >= size.height) {
        out << ' ';
        continue;
      }
      const bool set = image.getPixelY(x, y)[channel] != 0;
      if (x == cx && y == cy) {
        out << (set ? '+' : '-');
      } else {
        out << (set ? '.' : 'N');
      }
    }
    out << '\n';
  }
}
