#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "gpu/KPMeshFilter.h"

using namespace enginetest;

namespace {
class KPMeshFilterTest : public EngineTest {
 protected:
  struct GridRun {
    int width, height;
    float alpha = 1;
    bool applying = true;
    int verticesPerPiece = 0;  // 0: the editor's
    bool smoothCoordinates = false;
    float angle = 0;        // of the placement
    Rgba fill{9, 9, 9, 9};  // the target's pixels before the run
  };
  // A fresh mesh pass drawing `drawing` with `params`, run pixel for pixel
  // onto a filled target; its pixels, and the pass for its counts.
  std::vector<uint8_t> drawGrid(const std::shared_ptr<KPMetalImage>& input, const plat::Value& params,
                                KPMeshFilter::GridDrawing drawing, const GridRun& run,
                                std::shared_ptr<KPMeshFilter>& mesh) {
    mesh = KPFilterProjector::create<KPMeshFilter>(context_);
    mesh->setGridDrawing(drawing);
    if (run.verticesPerPiece > 0) mesh->setVerticesPerPiece(run.verticesPerPiece);
    mesh->setSmoothCoordinates(run.smoothCoordinates);
    mesh->setApplying(run.applying);
    mesh->updateParams(params);
    oZBlendInfo placement = oZBlendInfoMakeDefault();
    placement.alpha = run.alpha;
    placement.angle = run.angle;
    const plat::Size size{double(run.width), double(run.height)};
    auto target = makeFilled(run.width, run.height, run.fill);
    mesh->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(input, placement, size, size, {0, 0}, 1,
                                                                      target);
    return pixels(target);
  }
};

constexpr int kSide = 16;

// Grid positions for the coordinates of a grid, each undeformed point (2u - 1, 2v - 1) moved by `move`.
std::vector<float> gridPositions(int columns, int rows, const std::function<void(float& x, float& y)>& move) {
  auto positions = KPMeshFilter::gridTextureCoordinates(columns, rows);
  for (size_t i = 0; i < positions.size(); i += 2) {
    positions[i] = 2 * positions[i] - 1;
    positions[i + 1] = 2 * positions[i + 1] - 1;
    move(positions[i], positions[i + 1]);
  }
  return positions;
}

plat::Value meshParams(const std::vector<float>& positions, bool highResolution, int paramID, int high = 4,
                       int low = 2, int highRows = 0) {
  plat::Value params;
  params[KPMeshFilter::kVerticesKey] = plat::Value::data(positions.data(), positions.size() * sizeof(float));
  params[KPMeshFilter::kVerticesCountKey] = int64_t(positions.size());
  params[KPMeshFilter::kUseHighResolutionKey] = highResolution;
  params[KPMeshFilter::kHighResSizeXKey] = high;
  params[KPMeshFilter::kHighResSizeYKey] = highRows > 0 ? highRows : high;
  params[KPMeshFilter::kLowResSizeXKey] = low;
  params[KPMeshFilter::kLowResSizeYKey] = low;
  params[KPMeshFilter::kParamIDKey] = paramID;
  return params;
}

std::vector<uint8_t> mirrored(const std::vector<uint8_t>& pixels, bool horizontally) {
  std::vector<uint8_t> out(pixels.size());
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int sx = horizontally ? kSide - 1 - x : x;
      const int sy = horizontally ? y : kSide - 1 - y;
      std::copy_n(&pixels[(size_t(sy) * kSide + sx) * 4], 4, &out[(size_t(y) * kSide + x) * 4]);
    }
  return out;
}
}  // namespace

TEST_F(KPMeshFilterTest, TextureCoordinatesFormOneSerpentineStrip) {
  const std::vector<float> expected{
      0, 0,    0, 0.5f, 0.5f, 0,    0.5f, 0.5f, 1, 0,    1, 0.5f,  // first row
      1, 0.5f, 1, 1,    0.5f, 0.5f, 0.5f, 1,    0, 0.5f, 0, 1};    // second row back
  EXPECT_EQ(KPMeshFilter::gridTextureCoordinates(2, 2), expected);
  EXPECT_EQ(KPMeshFilter::gridFloatCount(2, 2), 24u);
  EXPECT_EQ(KPMeshFilter::gridTextureCoordinates(3, 1).size(), KPMeshFilter::gridFloatCount(3, 1));
  EXPECT_TRUE(KPMeshFilter::gridTextureCoordinates(0, 2).empty());

  auto mesh = KPFilterProjector::create<KPMeshFilter>(context_);
  EXPECT_TRUE(mesh->affectsAlpha() && mesh->supportsUndoRedo() && mesh->supportsMask() &&
              mesh->appliesOnBaseSizeImage() && mesh->worksOnHalfImage() && !mesh->shouldDoubleTapZoom());
  EXPECT_EQ(mesh->lastVertexShader(), "mesh_filter_vertex_shader");
  EXPECT_TRUE(mesh->hasPipeline());
}

// When applying, the grid is placed with the placement as given: an
// undeformed grid (or none) reproduces the layer, a mirrored grid mirrors it.
TEST_F(KPMeshFilterTest, DrawsTheLayerThroughTheGrid) {
  auto input = makeImage(kSide, kSide, patternPixel);
  const auto source = pixels(input);
  struct Case {
    const char* name;
    std::optional<std::vector<float>> grid;
    bool invertImage;
    std::vector<uint8_t> expected;
  };
  const auto keep = [](float&, float&) {};
  const Case cases[] = {
      {"no grid", std::nullopt, false, source},
      {"undeformed", gridPositions(4, 4, keep), false, source},
      {"mirrored", gridPositions(4, 4, [](float& x, float&) { x = -x; }), false, mirrored(source, true)},
      {"inverted", gridPositions(4, 4, keep), true, mirrored(source, false)},
  };
  for (const auto& c : cases) {
    auto mesh = KPFilterProjector::create<KPMeshFilter>(context_);
    mesh->setApplying(true);
    mesh->setInvertImage(c.invertImage);
    if (c.grid) mesh->updateParams(meshParams(*c.grid, true, 1));
    auto target = makeFilled(kSide, kSide, {9, 9, 9, 9});
    mesh->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        input, oZBlendInfoMakeDefault(), {16, 16}, {64, 32}, {10, 10}, 0.5f, target);
    EXPECT_LE(maxDifference(pixels(target), c.expected), 1) << c.name;
    EXPECT_EQ(mesh->lastVertexCount(), c.grid ? 4 * 5 * 2 : 4) << c.name;
  }
}

// Drawing the dictionary of the last draw again, or the same one in the
// other orientation, or a new one, each draws as a first draw of it would.
TEST_F(KPMeshFilterTest, RepeatedDrawsFollowTheDictionaryAndTheOrientation) {
  auto input = makeImage(kSide, kSide, patternPixel);
  const auto source = pixels(input);
  struct Step {
    const char* name;
    std::optional<std::vector<float>> grid;  // none: the last dictionary stays
    bool invertImage;
    std::vector<uint8_t> expected;
  };
  const Step steps[] = {
      {"mirrored", gridPositions(4, 4, [](float& x, float&) { x = -x; }), false, mirrored(source, true)},
      {"the same again", std::nullopt, false, mirrored(source, true)},
      {"the same inverted", std::nullopt, true, mirrored(mirrored(source, true), false)},
      {"a new one at rest, inverted", gridPositions(4, 4, [](float&, float&) {}), true,
       mirrored(source, false)},
      {"the same upright", std::nullopt, false, source},
  };
  auto mesh = KPFilterProjector::create<KPMeshFilter>(context_);
  mesh->setApplying(true);
  int paramID = 0;
  for (const auto& step : steps) {
    if (step.grid) mesh->updateParams(meshParams(*step.grid, true, ++paramID));
    mesh->setInvertImage(step.invertImage);
    auto target = makeFilled(kSide, kSide, {9, 9, 9, 9});
    mesh->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(input, oZBlendInfoMakeDefault(),
                                                                      {16, 16}, {16, 16}, {0, 0}, 1, target);
    EXPECT_LE(maxDifference(pixels(target), step.expected), 1) << step.name;
    EXPECT_EQ(mesh->lastVertexCount(), 4 * 5 * 2) << step.name;
  }
}

TEST_F(KPMeshFilterTest, FirstGridFixesTheSizesAndResolutionOnlySwitchesCoordinates) {
  auto input = makeImage(kSide, kSide, patternPixel);
  auto target = makeFilled(kSide, kSide, {0, 0, 0, 0});
  auto mesh = KPFilterProjector::create<KPMeshFilter>(context_);
  mesh->setApplying(true);
  const auto run = [&](const plat::Value& params) {
    mesh->updateParams(params);
    mesh->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(input, oZBlendInfoMakeDefault(),
                                                                      {16, 16}, {16, 16}, {0, 0}, 1, target);
  };
  run(meshParams(gridPositions(2, 2, [](float&, float&) {}), false, 3));
  const auto low = mesh->lowResolutionTextureCoordinates();
  const auto high = mesh->highResolutionTextureCoordinates();
  EXPECT_EQ(mesh->lastTextureCoordinates(), low);
  EXPECT_EQ(mesh->lastVertexCount(), 12);
  EXPECT_EQ(mesh->paramID(), 3);

  run(meshParams(gridPositions(4, 4, [](float&, float&) {}), true, 4, 8, 6));
  EXPECT_EQ(mesh->highResMeshSizeX(), 4);
  EXPECT_EQ(mesh->lowResMeshSizeY(), 2);
  EXPECT_EQ(mesh->lowResolutionTextureCoordinates(), low);
  EXPECT_EQ(mesh->lastTextureCoordinates(), high);
  EXPECT_EQ(mesh->lastVertexCount(), 40);
  EXPECT_EQ(mesh->paramID(), 4);
  EXPECT_LE(maxDifference(pixels(target), pixels(input)), 1);

  // A count beyond the grid buffers and the data block draws what fits.
  auto params = meshParams(gridPositions(2, 2, [](float&, float&) {}), false, 5);
  params[KPMeshFilter::kVerticesCountKey] = int64_t(1) << 40;
  run(params);
  EXPECT_EQ(mesh->lastVertexCount(), 12);
}

namespace {
// The texture coordinate a triangle strip draws at `point`, if a
// triangle of it covers the point.
std::optional<std::array<float, 2>> stripCoordinateAt(const std::vector<float>& positions,
                                                      const std::vector<float>& coordinates, int vertices,
                                                      std::array<double, 2> point) {
  for (int i = 0; i + 2 < vertices; ++i) {
    const auto x = [&](int k, int axis) { return double(positions[size_t(i + k) * 2 + axis]); };
    const double area = (x(1, 0) - x(0, 0)) * (x(2, 1) - x(0, 1)) - (x(2, 0) - x(0, 0)) * (x(1, 1) - x(0, 1));
    if (std::abs(area) < 1e-12) continue;
    const double w1 =
        ((point[0] - x(0, 0)) * (x(2, 1) - x(0, 1)) - (x(2, 0) - x(0, 0)) * (point[1] - x(0, 1))) / area;
    const double w2 =
        ((x(1, 0) - x(0, 0)) * (point[1] - x(0, 1)) - (point[0] - x(0, 0)) * (x(1, 1) - x(0, 1))) / area;
    const double w0 = 1 - w1 - w2;
    if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) continue;
    const auto c = [&](int axis) {
      return float(w0 * coordinates[size_t(i) * 2 + axis] + w1 * coordinates[size_t(i + 1) * 2 + axis] +
                   w2 * coordinates[size_t(i + 2) * 2 + axis]);
    };
    return std::array<float, 2>{c(0), c(1)};
  }
  return std::nullopt;
}
}  // namespace

// The compacted strip leaves out the column lines inside runs of cells one
// affine map places, and draws the same coordinates everywhere the full
// strip does (checked at every full triangle's centroid).
TEST_F(KPMeshFilterTest, TheCompactedStripDrawsTheSameMapWithFewerVertices) {
  constexpr int kColumns = 6, kRows = 3;
  struct Case {
    const char* name;
    std::function<void(float& x, float& y)> move;
    int keptVertices;
  };
  const auto bump = [](float& x, float& y) {
    if (std::abs(x - 1.0f / 3) < 1e-4f && std::abs(y - 1.0f / 3) < 1e-4f) x += 0.05f;
  };
  const Case cases[] = {
      {"at rest", [](float&, float&) {}, kRows * 4},
      {"shifted and sheared", [](float& x, float& y) { x += 0.25f * y + 0.1f; }, kRows * 4},
      {"one point moved", bump, kRows * 4 + 2 * 3 * 2},
      {"every point moved", [](float& x, float& y) { y += 0.01f * x * x; }, kRows * (kColumns + 1) * 2},
  };
  const auto coordinates = KPMeshFilter::gridTextureCoordinates(kColumns, kRows);
  const int full = int(coordinates.size() / 2);
  for (const auto& c : cases) {
    const auto positions = gridPositions(kColumns, kRows, c.move);
    std::vector<float> outPositions(positions.size()), outCoordinates(coordinates.size());
    const int kept = KPMeshFilter::compactGridStrip(positions.data(), coordinates.data(), kColumns, kRows,
                                                    outPositions.data(), outCoordinates.data());
    EXPECT_EQ(kept, c.keptVertices) << c.name;
    for (int i = 0; i + 2 < full; ++i) {
      std::array<double, 2> centroid{};
      for (int k = 0; k < 3; ++k)
        for (int axis = 0; axis < 2; ++axis) centroid[axis] += positions[size_t(i + k) * 2 + axis] / 3.0;
      const auto expected = stripCoordinateAt(positions, coordinates, full, centroid);
      if (!expected) continue;
      const auto drawn = stripCoordinateAt(outPositions, outCoordinates, kept, centroid);
      ASSERT_TRUE(drawn) << c.name << " triangle " << i;
      EXPECT_NEAR((*drawn)[0], (*expected)[0], 1e-5f) << c.name << " triangle " << i;
      EXPECT_NEAR((*drawn)[1], (*expected)[1], 1e-5f) << c.name << " triangle " << i;
    }
  }
}

namespace {
// The mesh pass as it drew before full-opacity runs got their own program:
// every run multiplies by the layer's alpha.
class MultiplyingMeshFilter : public KPMeshFilter {
 public:
  using KPMeshFilter::KPMeshFilter;
  std::string getFragmentShader() const override { return "mesh_filter_fragment_shader"; }
};
}  // namespace

// On a bent grid (the layer read between texels), runs at full opacity give
// the bytes the multiplying program gives, and runs at any other opacity
// still multiply, also after switching back and forth on one pass.
TEST_F(KPMeshFilterTest, FullOpacityRunsDrawTheBytesOfTheMultiplyingProgram) {
  constexpr int kBentSide = 32;
  auto input = makeImage(kBentSide, kBentSide, patternPixel);
  const auto bend = [](float& x, float& y) {
    const float sx = x, sy = y;
    x += 0.07f * (1 - sx * sx) * std::sin(3.0f * sy);
    y += 0.05f * (1 - sy * sy) * std::cos(2.0f * sx);
  };
  const auto params = meshParams(gridPositions(8, 8, bend), true, 1, 8, 4);
  const auto draw = [&](KPMeshFilter& mesh, float alpha) {
    oZBlendInfo placement = oZBlendInfoMakeDefault();
    placement.alpha = alpha;
    auto target = makeFilled(kBentSide, kBentSide, {9, 9, 9, 9});
    mesh.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
        input, placement, {kBentSide, kBentSide}, {kBentSide, kBentSide}, {0, 0}, 1, target);
    return pixels(target);
  };
  auto multiplying = KPFilterProjector::create<MultiplyingMeshFilter>(context_);
  auto mesh = KPFilterProjector::create<KPMeshFilter>(context_);
  for (auto* pass : {static_cast<KPMeshFilter*>(multiplying.get()), mesh.get()}) {
    pass->setApplying(true);
    pass->updateParams(params);
  }
  const auto opaque = draw(*multiplying, 1);
  EXPECT_GT(maxDifference(opaque, pixels(input)), 8) << "the grid does not bend the layer";
  for (const float alpha : {1.0f, 0.5f, 1.0f, 0.25f}) {
    const auto expected = alpha == 1 ? opaque : draw(*multiplying, alpha);
    EXPECT_EQ(maxDifference(draw(*mesh, alpha), expected), 0) << "alpha " << alpha;
  }
}

namespace {
// Moves the grid points within `radius` of `centre` (clip units) by up to
// `shift`, smoothly to nothing at the radius; points outside stay exactly at
// rest.
std::function<void(float& x, float& y)> bump(std::array<float, 2> centre, float radius,
                                             std::array<float, 2> shift) {
  return [=](float& x, float& y) {
    const float dx = x - centre[0], dy = y - centre[1];
    const float t = 1 - (dx * dx + dy * dy) / (radius * radius);
    if (t <= 0) return;
    x += shift[0] * t * t;
    y += shift[1] * t * t;
  };
}
}  // namespace

// A run placing the layer texel for texel draws the cells lying exactly at
// rest apart, read unfiltered, merged into rectangles across rows; the bytes
// stay those of the compacted strip read filtered, on grids whose lines fall
// between pixels (odd sizes), at any opacity, and where a bent cell folds
// over cells at rest drawn after it. Other placements draw one strip.
TEST_F(KPMeshFilterTest, CellsAtRestDrawnApartGiveTheBytesOfTheFilteredStrip) {
  struct Case {
    const char* name;
    int width, height, columns, rows;
    std::function<void(float& x, float& y)> move;
    float alpha;
    bool applying;
    int restVertices;  // -1: some, not counted
  };
  const auto keep = [](float&, float&) {};
  const auto twoBumps = [](float& x, float& y) {
    bump({-0.4f, -0.3f}, 0.35f, {0.08f, 0.05f})(x, y);
    bump({0.45f, 0.5f}, 0.3f, {-0.06f, 0.09f})(x, y);
  };
  const Case cases[] = {
      {"all at rest", 64, 64, 8, 8, keep, 1, true, 4},
      {"one bump", 64, 64, 8, 8, bump({0, 0}, 0.5f, {0.1f, -0.07f}), 1, true, -1},
      {"one bump, odd size", 37, 23, 16, 10, bump({0.1f, -0.2f}, 0.6f, {0.12f, 0.09f}), 1, true, -1},
      {"two bumps, cells under two pixels", 45, 29, 32, 20, twoBumps, 1, true, -1},
      {"two bumps, half opacity", 45, 29, 32, 20, twoBumps, 0.5f, true, -1},
      {"a point pulled over later cells", 64, 64, 8, 8, bump({-0.5f, -0.5f}, 0.01f, {0.6f, 0.6f}), 1, true,
       -1},
      {"a point pulled over earlier cells", 64, 64, 8, 8, bump({0.5f, 0.5f}, 0.01f, {-0.6f, -0.6f}), 1, true,
       -1},
      {"previewed", 37, 23, 16, 10, bump({0.1f, -0.2f}, 0.6f, {0.12f, 0.09f}), 1, false, 0},
  };
  for (const auto& c : cases) {
    auto input = makeImage(c.width, c.height, patternPixel);
    const auto params = meshParams(gridPositions(c.columns, c.rows, c.move), true, 1, c.columns, 4, c.rows);
    const GridRun run{c.width, c.height, c.alpha, c.applying};
    std::shared_ptr<KPMeshFilter> filteredMesh, splitMesh;
    const auto filtered =
        drawGrid(input, params, KPMeshFilter::GridDrawing::CompactedStrip, run, filteredMesh);
    const auto split = drawGrid(input, params, KPMeshFilter::GridDrawing::SplitAtRest, run, splitMesh);
    const int filteredRest = filteredMesh->lastRestVertexCount(),
              splitRest = splitMesh->lastRestVertexCount();
    EXPECT_EQ(filteredRest, 0) << c.name;
    if (c.restVertices >= 0) {
      EXPECT_EQ(splitRest, c.restVertices) << c.name;
    } else {
      EXPECT_GT(splitRest, 0) << c.name;
    }
    EXPECT_EQ(maxDifference(split, filtered), 0) << c.name;
    if (c.restVertices != 4 && c.applying) {
      EXPECT_GT(maxDifference(filtered, pixels(input)), 8) << c.name << ": the grid does not bend the layer";
    }
  }
}

// The bent part of a split run is drawn in pieces, each handed to the
// rasteriser before the next; the pieces together give the bytes of the
// strip drawn at once, whatever their size, on the editor's own piece size
// too (a fine grid bent all over).
TEST_F(KPMeshFilterTest, BentPartDrawnInPiecesGivesTheBytesOfOneDraw) {
  struct Case {
    const char* name;
    int width, height, columns, rows;
    std::function<void(float& x, float& y)> move;
    int verticesPerPiece;  // 0: the editor's
  };
  const auto twoBumps = [](float& x, float& y) {
    bump({-0.4f, -0.3f}, 0.35f, {0.08f, 0.05f})(x, y);
    bump({0.45f, 0.5f}, 0.3f, {-0.06f, 0.09f})(x, y);
  };
  const auto wave = [](float& x, float& y) {
    const float sx = x, sy = y;
    x += 0.02f * (1 - sx * sx) * std::sin(9.0f * sy);
    y += 0.02f * (1 - sy * sy) * std::cos(7.0f * sx);
  };
  const Case cases[] = {
      {"two bumps, smallest pieces", 45, 29, 32, 20, twoBumps, 32},
      {"two bumps, pieces of 64", 45, 29, 32, 20, twoBumps, 64},
      {"two bumps, a size not a multiple of 32", 45, 29, 32, 20, twoBumps, 100},
      {"points pulled over earlier cells", 64, 64, 32, 32, bump({0.5f, 0.5f}, 0.2f, {-0.6f, -0.6f}), 32},
      {"a fine grid, the editor's pieces", 256, 256, 200, 200, wave, 0},
  };
  for (const auto& c : cases) {
    auto input = makeImage(c.width, c.height, patternPixel);
    const auto params = meshParams(gridPositions(c.columns, c.rows, c.move), true, 1, c.columns, 4, c.rows);
    const GridRun run{c.width, c.height, 1, true, c.verticesPerPiece};
    std::shared_ptr<KPMeshFilter> wholeMesh, splitMesh;
    const auto whole = drawGrid(input, params, KPMeshFilter::GridDrawing::CompactedStrip, run, wholeMesh);
    const auto split = drawGrid(input, params, KPMeshFilter::GridDrawing::SplitAtRest, run, splitMesh);
    const int oneDraw = wholeMesh->lastPieceCount(), pieces = splitMesh->lastPieceCount();
    EXPECT_EQ(oneDraw, 1) << c.name;
    EXPECT_GT(pieces, 1) << c.name << ": the bent part was drawn at once";
    EXPECT_EQ(maxDifference(split, whole), 0) << c.name;
    EXPECT_GT(maxDifference(whole, pixels(input)), 8) << c.name << ": the grid does not bend the layer";
  }
}

// Rows of the grid a hair off straight (a brush's far reach moves points by
// hundredths of a pixel) are drawn watertight: the compacted and split
// drawings cover every pixel the whole strip covers, with its bytes.
TEST_F(KPMeshFilterTest, NearlyStraightRowsLeaveNoPixelUndrawn) {
  struct Case {
    int side, cells;
    float tilt, bend;
  };
  const Case cases[] = {{100, 32, 3e-4f, 2e-5f}, {100, 64, 4e-3f, 1e-4f}, {200, 128, 1e-3f, 1e-4f}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.side) + " pixels, " + std::to_string(c.cells) + " cells";
    auto input = makeImage(c.side, c.side, [](int x, int y) {
      return Rgba{uint8_t(x), uint8_t(y), 128, 255};
    });
    const auto positions = gridPositions(c.cells, c.cells, [&](float& x, float& y) {
      y += c.tilt * x + c.bend * x * x;
      x += c.bend * y * y;
    });
    const auto params = meshParams(positions, true, 1, c.cells, 4, c.cells);
    const GridRun run{.width = c.side, .height = c.side, .fill = {0, 0, 0, 0}};
    std::shared_ptr<KPMeshFilter> mesh;
    const auto whole = drawGrid(input, params, KPMeshFilter::GridDrawing::WholeStrip, run, mesh);
    for (const auto drawing :
         {KPMeshFilter::GridDrawing::CompactedStrip, KPMeshFilter::GridDrawing::SplitAtRest}) {
      const auto drawn = drawGrid(input, params, drawing, run, mesh);
      int undrawn = 0;
      for (size_t i = 3; i < whole.size(); i += 4) undrawn += whole[i] == 255 && drawn[i] != 255;
      EXPECT_EQ(undrawn, 0) << name << ", drawing " << int(drawing);
      EXPECT_EQ(maxDifference(drawn, whole), 0) << name << ", drawing " << int(drawing);
    }
  }
}

// The editor's programs interpolate the texture coordinate without the
// division by w (1 at every vertex of an affine placement); they give the
// bytes of the programs that divide, for every drawing, at full and partial
// opacity, applied and shown turned on the canvas.
TEST_F(KPMeshFilterTest, CoordinatesInterpolatedWithoutTheDivisionGiveTheBytesOfTheDividingPrograms) {
  struct Case {
    const char* name;
    KPMeshFilter::GridDrawing drawing;
    float alpha;
    bool applying;
    float angle;
  };
  const Case cases[] = {
      {"split at rest, applied", KPMeshFilter::GridDrawing::SplitAtRest, 1, true, 0},
      {"split at rest, applied at half opacity", KPMeshFilter::GridDrawing::SplitAtRest, 0.5f, true, 0},
      {"compacted strip, applied", KPMeshFilter::GridDrawing::CompactedStrip, 1, true, 0},
      {"whole strip, applied", KPMeshFilter::GridDrawing::WholeStrip, 1, true, 0},
      {"shown turned", KPMeshFilter::GridDrawing::SplitAtRest, 1, false, 0.3f},
      {"shown turned at half opacity", KPMeshFilter::GridDrawing::CompactedStrip, 0.5f, false, -0.7f},
  };
  constexpr int kWidth = 71, kHeight = 53, kColumns = 40, kRows = 30;
  const auto wave = [](float& x, float& y) {
    const float sx = x, sy = y;
    x += 0.03f * (1 - sx * sx) * std::sin(7.0f * sy);
    y += 0.03f * (1 - sy * sy) * std::cos(5.0f * sx);
    bump({0.3f, -0.2f}, 0.4f, {-0.2f, 0.15f})(x, y);
  };
  auto input = makeImage(kWidth, kHeight, patternPixel);
  const auto params = meshParams(gridPositions(kColumns, kRows, wave), true, 1, kColumns, 4, kRows);
  for (const auto& c : cases) {
    GridRun run{kWidth, kHeight, c.alpha, c.applying};
    run.angle = c.angle;
    std::shared_ptr<KPMeshFilter> linearMesh, dividingMesh;
    const auto linear = drawGrid(input, params, c.drawing, run, linearMesh);
    run.smoothCoordinates = true;
    const auto dividing = drawGrid(input, params, c.drawing, run, dividingMesh);
    EXPECT_NE(linearMesh->getFragmentShader(), dividingMesh->getFragmentShader()) << c.name;
    EXPECT_EQ(maxDifference(linear, dividing), 0) << c.name;
    EXPECT_GT(maxDifference(dividing, pixels(input)), 8) << c.name << ": the grid does not bend the layer";
  }
}
