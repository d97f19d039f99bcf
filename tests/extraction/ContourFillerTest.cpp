// The contour fill against a 4-connected breadth-first fill of the same
// region (the outermost ring counting as wall, then taking its inner
// neighbour's fill state), on random smooth blobs with wall islands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "core/oZImage.h"
#include "extraction/ContourTracer.h"
#include "extraction/oZContourFiller.h"
#include "gpu/KPCVImage.h"

namespace {

// Region (channel 0 = 255) where a sum of random bumps is high, with wall
// discs punched into it; alpha 255 everywhere, channels 1 and 2 noise.
std::shared_ptr<oZImage> randomBlobs(std::mt19937& random, int width, int height) {
  // Also used for the wall discs, which read only the centre and radius and leave the weight at 0.
  struct Bump {
    double x, y, radius, weight;
  };
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Bump> bumps;
  for (int i = 0; i < 6; ++i) {
    bumps.push_back(
        {unit(random) * width, unit(random) * height, 4 + unit(random) * 12, unit(random) < 0.75 ? 1 : -0.7});
  }
  std::vector<Bump> islands;
  for (int i = 0; i < 4; ++i)
    islands.push_back({unit(random) * width, unit(random) * height, 1 + unit(random) * 3, 0});
  auto image = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double field = 0;
      for (const Bump& b : bumps)
        field += b.weight * std::exp(-(std::pow(x - b.x, 2) + std::pow(y - b.y, 2)) / (b.radius * b.radius));
      // A lone bump of weight 1 and radius 10 passes 0.5 out to about 8.3 pixels, since exp(-0.69)
      // is 0.5. Where a bump of weight -0.7 shares its centre, the sum there is 0.3 and the pixel
      // becomes wall.
      bool region = field > 0.5;
      for (const Bump& island : islands)
        region = region && std::hypot(x - island.x, y - island.y) > island.radius;
      uint8_t* p = image->getPixelY(x, y);
      p[0] = region ? 255 : 0;
      // Noise here makes a fill that reads a channel other than 0 to find its walls disagree with
      // the reference.
      p[1] = static_cast<uint8_t>(random());
      p[2] = static_cast<uint8_t>(random());
      p[3] = 255;
    }
  }
  return image;
}

// Gives the expected alpha, 0 where filled and 255 elsewhere, and leaves the image as it is. The
// seed is marked without a check, so the caller must pass a region pixel inside the outermost
// ring.
std::vector<uint8_t> breadthFirstFill(const oZImage& image, int seedX, int seedY) {
  const int w = image.width();
  const int h = image.height();
  std::vector<uint8_t> alpha(size_t(w) * size_t(h), 255);
  // The bounds come first, so a neighbour outside the image is refused before its pixel is read.
  const auto region = [&](int x, int y) {
    return x > 0 && y > 0 && x < w - 1 && y < h - 1 && image.getPixelY(x, y)[0] == 255;
  };
  std::deque<std::pair<int, int>> queue{{seedX, seedY}};
  alpha[size_t(seedY * w + seedX)] = 0;
  while (!queue.empty()) {
    // A copy, because the front element is gone after the pop.
    const auto [x, y] = queue.front();
    queue.pop_front();
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx;
      const int ny = y + dy;
      if (region(nx, ny) && alpha[size_t(ny * w + nx)] == 255) {
        // Marked when queued rather than when taken out, so a pixel reached from two sides enters
        // the queue once.
        alpha[size_t(ny * w + nx)] = 0;
        queue.push_back({nx, ny});
      }
    }
  }
  const auto at = [&](int x, int y) -> uint8_t& { return alpha[size_t(y * w + x)]; };
  // The rows go first and the columns then settle the corners: with (1, 1) filled, (1, 0) becomes
  // 0 here and (0, 0) copies it in the next loop. A ring pixel is set even if its own channel 0
  // says wall.
  for (int x = 0; x < w; ++x) {
    if (at(x, 1) == 0) at(x, 0) = 0;
    if (at(x, h - 2) == 0) at(x, h - 1) = 0;
  }
  for (int y = 0; y < h; ++y) {
    if (at(1, y) == 0) at(0, y) = 0;
    if (at(w - 2, y) == 0) at(w - 1, y) = 0;
  }
  return alpha;
}

std::vector<uint8_t> alphaOf(const oZImage& image) {
  std::vector<uint8_t> alpha;
  for (int i = 0; i < image.width() * image.height(); ++i) alpha.push_back(image.pixelArray()[i * 4 + 3]);
  return alpha;
}

// Draws '#' for filled region, '%' for filled wall, '.' for region left unfilled and a space for
// wall left unfilled. A '%' is expected on the outermost ring only.
std::string picture(const std::vector<uint8_t>& alpha, const oZImage& image) {
  std::string out;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool region = image.getPixelY(x, y)[0] == 255;
      out += alpha[size_t(y * image.width() + x)] == 0 ? (region ? '#' : '%') : (region ? '.' : ' ');
    }
    out += '\n';
  }
  return out;
}

TEST(ContourFillerTest, FillsTheSameRegionAsABreadthFirstFill) {
  std::mt19937 random(20261214);
  // One filler serves all trials, so anything it carried over from one picture to a later one
  // would show as a mismatch.
  oZContourFiller filler;
  int touchingBorder = 0;
  int withIslands = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const int width = 24 + int(random() % 40);
    const int height = 24 + int(random() % 40);
    auto image = randomBlobs(random, width, height);
    int seedX = 0;
    int seedY = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      // Gives 1 to width - 2, which keeps the seed off the ring that counts as wall.
      seedX = 1 + int(random() % unsigned(width - 2));
      seedY = 1 + int(random() % unsigned(height - 2));
      if (image->getPixelY(seedX, seedY)[0] == 255) break;
    }
    // A picture with little or no region may give no seed in 1000 draws; the reference fill needs
    // one, so the trial is dropped.
    if (image->getPixelY(seedX, seedY)[0] != 255) continue;
    const std::vector<uint8_t> expected = breadthFirstFill(*image, seedX, seedY);
    // Keeps the picture as it was before the fill, for the failure drawings and the island count
    // below.
    oZImage before(width, height);
    before.copyImage(*image);
    KPCVImage view(image);
    filler.floodFillAtPointFillMode(view, {seedX + 0.5, seedY + 0.5}, 0);
    const std::vector<uint8_t> filled = alphaOf(*image);
    ASSERT_EQ(filled, expected) << "trial " << trial << " seed (" << seedX << ", " << seedY << ")\nfilled:\n"
                                << picture(filled, before) << "expected:\n"
                                << picture(expected, before);
    // Adds 1 when the fill reached (1, 1) or (width - 2, 1): the first two entries take their
    // state from the former, the last from the latter.
    touchingBorder +=
        expected[0] == 0 || expected[size_t(width) + 0] == 0 || expected[size_t(width) - 1] == 0;
    for (int i = 0; i < width * height; ++i) {
      if (before.pixelArray()[i * 4] == 0 && expected[size_t(i)] == 255) {
        // A wall pixel left unfilled with filled pixels on both sides of it.
        const int x = i % width;
        // The limits on x keep both neighbours in the same row. With width 24, pixel 24 starts row
        // 1 and pixel 23 ends row 0.
        if (x > 0 && x < width - 1 && expected[size_t(i - 1)] == 0 && expected[size_t(i + 1)] == 0) {
          ++withIslands;
          // Stops at the first such pixel, so a trial counts once however many it has.
          break;
        }
      }
    }
  }
  // The random pictures cover the cases that matter.
  EXPECT_GT(touchingBorder, 10);
  EXPECT_GT(withIslands, 10);
}

TEST(ContourFillerTest, FillsNothingItCannotReach) {
  struct Case {
    const char* name;
    int width;
    int height;
    plat::Point seed;
  };
  const Case cases[] = {
      {"seed left of the image", 8, 8, {-1, 3}},      {"seed below the image", 8, 8, {3, 8}},
      {"seed not a number", 8, 8, {std::nan(""), 3}}, {"image under 3 x 3", 2, 9, {1, 1}},
      {"view without pixels", 0, 0, {0, 0}},
  };
  oZContourFiller filler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = std::make_shared<oZImage>(c.width, c.height);
    // Every pixel is opaque region, so a seed wrongly accepted would change some alpha and fail
    // the comparison. The view without pixels skips this loop.
    for (int i = 0; i < c.width * c.height; ++i) {
      image->pixelArray()[i * 4] = 255;
      image->pixelArray()[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> before(image->pixelArray(), image->pixelArray() + c.width * c.height * 4);
    KPCVImage view(image);
    filler.floodFillAtPointFillMode(view, c.seed, 0);
    EXPECT_EQ(std::vector<uint8_t>(image->pixelArray(), image->pixelArray() + c.width * c.height * 4),
              before);
  }
}

TEST(ContourFillerTest, TracerStepsFollowTheirOrders) {
  // A 3 x 3 image around (1, 1); `open` names the neighbours of value 0.
  using T = ContourTracer;
  // With several neighbours open, the move taken reveals the search order. After a move right with
  // left, top and bottom left open, the eight-way search takes top and its clock variant bottom
  // left. The four-way search finds nothing after a diagonal move, even with right and bottom
  // open.
  struct Case {
    int lastMove;
    std::vector<int> open;
    int eightWay;  // the move each search takes (0: none)
    int eightWayClock;
    int fourWay;
  };
  const Case cases[] = {
      {T::kR, {T::kL, T::kT, T::kBL}, T::kT, T::kBL, T::kT},
      {T::kT, {T::kR, T::kTL, T::kB}, T::kTL, T::kR, T::kR},
      {T::kB, {T::kL, T::kT}, T::kL, T::kL, T::kL},
      {T::kBR, {T::kR, T::kB}, T::kR, T::kB, 0},
      {T::kTL, {}, 0, 0, 0},
      {0, {T::kR}, 0, 0, 0},
  };
  // Offsets indexed by move code, with y growing downwards: 0 stays, then right, left, down, up
  // and the four diagonals.
  const int dx[9] = {0, 1, -1, 0, 0, 1, 1, -1, -1};
  const int dy[9] = {0, 0, 0, 1, -1, 1, -1, -1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastMove);
    std::vector<uint8_t> pixels(9 * 4, 255);
    // Clears channel 0 of one neighbour: a move right gives pixel 1 * 3 + 1 + 1 = 5, so byte 20.
    for (int move : c.open) pixels[size_t(((1 + dy[move]) * 3 + 1 + dx[move]) * 4)] = 0;
    ContourTracer tracer;
    tracer.setGeometry(pixels.data(), 3, 3, 3);
    // Runs one search on a new walker, so no search starts from where another ended. It also
    // checks that the walker's pointer, coordinates and direction agree after the step.
    const auto take = [&](bool (ContourTracer::*search)(T::Walker&, uint8_t) const) {
      T::Walker walker = tracer.walkerAt(1, 1, c.lastMove);
      if (!(tracer.*search)(walker, 0)) return 0;
      EXPECT_EQ(walker.pixel, tracer.pixelAt(walker.x, walker.y));
      EXPECT_EQ(walker.x, 1 + dx[walker.dir]);
      EXPECT_EQ(walker.y, 1 + dy[walker.dir]);
      return walker.dir;
    };
    EXPECT_EQ(take(&T::findNextContourPoint8Way), c.eightWay);
    EXPECT_EQ(take(&T::findNextContourPoint8WayClock), c.eightWayClock);
    EXPECT_EQ(take(&T::findNextContourPoint4Way), c.fourWay);
  }
  // Steps never leave the image, whatever channel 0 says beyond it.
  std::vector<uint8_t> pixels(9 * 4, 0);
  ContourTracer tracer;
  tracer.setGeometry(pixels.data(), 3, 3, 3);
  for (int move = T::kR; move <= T::kBL; ++move) {
    T::Walker corner = tracer.walkerAt(0, 0, 0);
    // Each pixel has the wanted value 0, so only the image's edge can refuse a move. From the
    // corner (0, 0) just right, down and the diagonal between them stay inside.
    const bool inside = dx[move] >= 0 && dy[move] >= 0;
    EXPECT_EQ(tracer.canMoveTo(move, corner, 0), inside) << move;
  }
  // The range goes one past the eight move codes at both ends: 0 and 9 must also come back after
  // two reversals.
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(T::oppositeDirOfDir(T::oppositeDirOfDir(d)), d);
  EXPECT_EQ(T::oppositeDirOfDir(T::kTR), T::kBL);
}

TEST(ContourFillerTest, DebuggingAids) {
  auto image = std::make_shared<oZImage>(120, 110);
  std::fill(image->pixelArray(), image->pixelArray() + 120 * 110 * 4, uint8_t{0});
  image->setAlpha(255);
  image->getPixelY(5, 4)[0] = 9;
  KPCVImage view(image);
  // The mark starts at the given point and extends right and down, here as far as the image's last
  // pixel; the pixels just left of it and just above it stay opaque.
  oZContourFiller::mark(view, 30, 20);
  EXPECT_EQ(image->getPixelY(30, 20)[3], 0);
  EXPECT_EQ(image->getPixelY(119, 109)[3], 0);
  EXPECT_EQ(image->getPixelY(29, 20)[3], 255);
  EXPECT_EQ(image->getPixelY(30, 19)[3], 255);
  std::ostringstream out;
  // Prints the pixels up to 1 away from (5, 4): '+' for the centre and 'N' for a channel value of
  // 0.
  oZContourFiller::printImageFromCyDimChannel(view, 5, 4, 1, 0, out);
  EXPECT_EQ(out.str(), "NNN\nN+N\nNNN\n");
  out.str("");
  // Centred on column 0, so the column to its left lies outside the image and prints as spaces;
  // the alpha of 255 prints as '.'.
  oZContourFiller::printImageFromCyDimChannel(view, 0, 5, 1, 3, out);
  EXPECT_EQ(out.str(), " ..\n +.\n ..\n");
  // The answer is compared with the 9 stored in channel 0 above, not merely with true.
  EXPECT_EQ(oZContourFiller::doesPixelMatch(image->getPixelY(5, 4)), 9);
}

}  // namespace
