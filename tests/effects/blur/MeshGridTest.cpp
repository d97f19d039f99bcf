// The warp's grid: its size for a shown layer, its strips against the
// filter's texture coordinates, the three brushes at their edges and the
// step files, of which only a whole step of the same grid is read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "effects/blur/KPMeshGrid.h"
#include "gpu/KPMeshFilter.h"
#include "support/TempDir.h"

namespace {

void writeBytes(const std::filesystem::path& path, int32_t header, size_t floats) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&header), sizeof(header));
  const std::vector<float> body(floats, 0.25f);
  out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size() * sizeof(float)));
}

}  // namespace

TEST(MeshGridTest, TheGridIs513OnTheLongerSideAndOdd) {
  struct Case {
    double w, h;
    int x, y;
  };
  for (const Case& c : {Case{1000, 750, 513, 385}, Case{1200, 800, 513, 343}, Case{400, 400, 513, 513},
                        Case{1000, 500, 513, 257}, Case{750, 1000, 385, 513}, Case{10, 1000, 5, 513}}) {
    EXPECT_EQ(KPMeshGrid::sizeForShownSize(c.w, c.h), std::make_pair(c.x, c.y)) << c.w << " x " << c.h;
  }
  const KPMeshGrid grid(513, 257);
  EXPECT_EQ(grid.highResSizeX(), 512);
  EXPECT_EQ(grid.highResSizeY(), 256);
  EXPECT_EQ(grid.lowResSizeX(), 256);
  EXPECT_EQ(grid.lowResSizeY(), 128);
  EXPECT_EQ(grid.indexForXY(600, 300), 512 + 513 * 256) << "indices clamp to the last column and row";
}

// At rest both strips are the filter's texture coordinates in clip points,
// so a grid at rest draws the layer unchanged.
TEST(MeshGridTest, StripsAtRestAreTheFiltersCoordinates) {
  const KPMeshGrid grid(9, 7);
  struct Case {
    bool fine;
    int columns, rows;
  };
  for (const Case& c : {Case{true, grid.highResSizeX(), grid.highResSizeY()},
                        Case{false, grid.lowResSizeX(), grid.lowResSizeY()}}) {
    const auto strip = grid.strip(c.fine);
    const auto coordinates = KPMeshFilter::gridTextureCoordinates(c.columns, c.rows);
    ASSERT_EQ(strip.size(), KPMeshFilter::gridFloatCount(c.columns, c.rows));
    ASSERT_EQ(strip.size(), coordinates.size());
    for (size_t i = 0; i < strip.size(); ++i) ASSERT_NEAR(strip[i], 2 * coordinates[i] - 1, 1e-6) << i;
  }
  EXPECT_EQ(KPMeshGrid(513, 257).strip(true).size(), size_t(256) * 513 * 4);
  EXPECT_EQ(KPMeshGrid(513, 257).strip(false).size(), size_t(128) * 257 * 4);
}

TEST(MeshGridTest, TheRefineBrushFallsOffToItsRadiusAndStopsUnderTheMask) {
  // A 8 x 8 grid over a layer shown 70 x 70: points 10 points apart.
  const plat::Size shown{70, 70};
  const plat::Point a{3.0 / 7, 3.0 / 7}, b{a.x + 0.1, a.y};
  KPMeshGrid grid(8, 8);
  grid.movePointsFromToPoint(a, b, shown, 20, 1, nullptr);
  EXPECT_NEAR(grid.point(3, 3).x - grid.restPoint(3, 3).x, 0.04, 1e-6) << "the full 0.4 under the finger";
  EXPECT_EQ(grid.point(3, 3).y, grid.restPoint(3, 3).y);
  EXPECT_NEAR(grid.point(4, 3).x - grid.restPoint(4, 3).x, 0.04 * 0.5, 1e-6) << "cos^2 at half the radius";
  EXPECT_EQ(grid.point(5, 3).x, grid.restPoint(5, 3).x) << "a point exactly at the radius stays";
  EXPECT_EQ(grid.point(3, 5).x, grid.restPoint(3, 5).x);

  // Zoomed in 8 times the radius is 20 / 2 = 10: the neighbour stays.
  KPMeshGrid zoomed(8, 8);
  zoomed.movePointsFromToPoint(a, b, shown, 20, 8, nullptr);
  EXPECT_GT(zoomed.point(3, 3).x, zoomed.restPoint(3, 3).x);
  EXPECT_EQ(zoomed.point(4, 3).x, zoomed.restPoint(4, 3).x);

  // The mask's left half fully selected: only the right half moves.
  oZImage mask(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) mask.getPixelY(x, y)[3] = x < 8 ? 255 : 0;
  KPMeshGrid masked(8, 8);
  masked.movePointsFromToPoint(a, b, shown, 20, 1, &mask);
  EXPECT_EQ(masked.point(3, 3).x, masked.restPoint(3, 3).x) << "frozen under the selection";
  EXPECT_GT(masked.point(4, 3).x, masked.restPoint(4, 3).x);
}

TEST(MeshGridTest, RestoreAndTwirlTicks) {
  const plat::Size shown{70, 70};
  KPMeshGrid grid(8, 8);
  for (int k = 0; k < 4; ++k) grid.movePointsFromToPoint({0.5, 0.5}, {0.7, 0.6}, shown, 200, 1, nullptr);
  ASSERT_NE(grid.point(3, 3).x, grid.restPoint(3, 3).x);
  // A point under the finger is at rest after one tick; one 400 points away
  // (the fitted image is 800 wide) keeps its place.
  grid.resetTick(grid.point(3, 3), {800, 800});
  EXPECT_EQ(grid.point(3, 3).x, grid.restPoint(3, 3).x);
  EXPECT_EQ(grid.point(3, 3).y, grid.restPoint(3, 3).y);
  KPMeshGrid far(8, 8);
  far.movePointsFromToPoint({1, 0}, {0.9, 0.1}, shown, 30, 1, nullptr);
  const plat::Point moved = far.point(7, 0);
  ASSERT_NE(moved.x, far.restPoint(7, 0).x);
  far.resetTick({moved.x - 0.5, moved.y}, {800, 800});
  EXPECT_EQ(far.point(7, 0).x, moved.x);
  EXPECT_EQ(far.point(7, 0).y, moved.y);

  // A 9 x 9 grid has a row through the middle: its points turn across it,
  // one way for each twirl; the border never moves.
  KPMeshGrid left(9, 9), right(9, 9);
  for (int k = 0; k < 5; ++k) {
    left.twirlTick({0.5, 0.5}, shown, 1, KPMeshGrid::kTwirlAngle);
    right.twirlTick({0.5, 0.5}, shown, 1, -KPMeshGrid::kTwirlAngle);
  }
  for (int i = 0; i < 9; ++i)
    for (const auto& [column, row] : {std::pair{i, 0}, std::pair{i, 8}, std::pair{0, i}, std::pair{8, i}}) {
      EXPECT_EQ(left.point(column, row).x, left.restPoint(column, row).x);
      EXPECT_EQ(left.point(column, row).y, left.restPoint(column, row).y);
    }
  const double turnedLeft = left.point(3, 4).y - 0.5, turnedRight = right.point(3, 4).y - 0.5;
  EXPECT_GT(std::abs(turnedLeft), 1e-3) << "interior points turn";
  EXPECT_NEAR(turnedLeft, -turnedRight, 1e-6) << "the two twirls turn opposite ways";
}

// Only a whole step of this grid is read: a short file, a header longer
// than the grid (with the file as long as it says), a negative header, a
// step of another grid and a file with trailing bytes all leave the grid.
TEST(MeshGridTest, OnlyAWholeStepOfTheSameGridIsRead) {
  testsupport::TempDir folder;
  const auto path = folder.path() / "action1";
  KPMeshGrid grid(5, 3);
  const size_t floats = 5 * 3 * 2;
  const int32_t n = int32_t(floats * sizeof(float));
  grid.movePointsFromToPoint({0.5, 0.5}, {0.9, 0.5}, {40, 20}, 30, 1, nullptr);
  ASSERT_FALSE(grid.atRest());
  ASSERT_TRUE(grid.writeStep(path));
  EXPECT_EQ(std::filesystem::file_size(path), 4u + size_t(n));
  const auto bent = grid.mesh();
  grid.initializeVertices();
  EXPECT_EQ(grid.readStep(path), KPMeshGrid::StepRead::Loaded);
  EXPECT_EQ(grid.mesh(), bent);

  struct Case {
    std::string name;
    int32_t header;
    size_t floats;
  };
  for (const Case& c : {Case{"short", n, floats - 3}, Case{"long header", n + 4096, floats + 1024},
                        Case{"negative header", -n, floats}, Case{"another grid", n - 8, floats - 2},
                        Case{"trailing bytes", n, floats + 1}, Case{"no body", n, 0}}) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.header, c.floats);
    grid.initializeVertices();
    EXPECT_EQ(grid.readStep(path), KPMeshGrid::StepRead::Refused);
    EXPECT_TRUE(grid.atRest()) << "the grid is untouched";
  }
  EXPECT_EQ(grid.readStep(folder.path() / "none"), KPMeshGrid::StepRead::Missing);
}

// The resize packing: nothing at amount 0; uniform weights narrow the layer
// by about 1.32 x the amount, centred and evenly spaced; protected lines keep
// their spacing; lines collapse onto their neighbours, never pass them.
TEST(MeshGridTest, ResizePackingSqueezesTheUnprotectedLines) {
  const std::vector<float> uniform(9, 1.0f);
  const auto rest = KPMeshGrid::packedAxis(uniform, 0);
  for (size_t j = 0; j < rest.size(); ++j) EXPECT_FLOAT_EQ(rest[j], float(j) / 8) << j;

  // Every line but the first gives up 0.66 / 9 of the width.
  const auto squeezed = KPMeshGrid::packedAxis(uniform, 0.5f);
  const double span = 1 - 0.66 * 8 / 9;
  EXPECT_NEAR(squeezed.back() - squeezed.front(), span, 1e-5);
  EXPECT_NEAR(squeezed.front() + squeezed.back(), 1, 1e-6) << "centred";
  for (size_t j = 1; j < squeezed.size(); ++j)
    EXPECT_NEAR(squeezed[j] - squeezed[j - 1], span / 8, 1e-5) << "evenly spaced at " << j;

  // The middle third protected (weight 0.05).
  std::vector<float> middle(13, 1.0f);
  for (size_t j = 5; j <= 8; ++j) middle[j] = 0.05f;
  const auto kept = KPMeshGrid::packedAxis(middle, 0.3f);
  for (size_t j = 6; j <= 8; ++j) EXPECT_NEAR(kept[j] - kept[j - 1], 1.0f / 12, 0.01) << j;
  EXPECT_LT(kept[2] - kept[1], 1.0f / 12 * 0.7f) << "the outer columns take the squeeze";

  // Two free lines and a large amount: the free steps are used up and the
  // lines collapse onto their left neighbours.
  std::vector<float> few(9, 0.05f);
  few[2] = few[6] = 1;
  const auto collapsed = KPMeshGrid::packedAxis(few, 0.5f);
  for (size_t j = 1; j < collapsed.size(); ++j) EXPECT_GE(collapsed[j], collapsed[j - 1]) << j;
  EXPECT_EQ(collapsed[2], collapsed[1]) << "a used-up step collapses";

  KPMeshGrid grid(9, 5);
  grid.placeOnLines(squeezed, KPMeshGrid::packedAxis(std::vector<float>(5, 1.0f), 0));
  EXPECT_FLOAT_EQ(float(grid.point(0, 3).x), squeezed[0]);
  EXPECT_FLOAT_EQ(float(grid.point(8, 3).y), 0.75f);
}
