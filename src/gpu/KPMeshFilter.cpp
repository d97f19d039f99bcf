#include "gpu/KPMeshFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "core/oZCommon.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPTexelAlignedInput.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/SamplerState.h"

using namespace plat::gpu;

namespace {
constexpr double kFastDeviceFPS = 70.0;
// A grid buffer above this is no warp grid but a damaged dictionary.
constexpr size_t kLargestGridBytes = size_t(256) << 20;

bool usableGridSize(int64_t columns, int64_t rows) {
  return columns > 0 && rows > 0 && rows * (columns + 1) * 16 <= int64_t(kLargestGridBytes);
}

// Position and texture coordinate differences below these (a few thousandths
// of a pixel on the largest layers) count as lying on the same affine map.
constexpr float kSamePosition = 2e-6f;
constexpr float kSameCoordinate = 1e-6f;

// A piece of a strip starts at a multiple of this many vertices: even, so each
// triangle keeps its vertex order, and a storage-buffer offset any device
// accepts (256 bytes of x, y floats).
constexpr int kPieceStartStep = 32;

// One row of the strip: vertex pairs (top, bottom) per column line, two
// floats per vertex, read as points.
struct StripRow {
  const float* floats;
  float at(int line, int side, int axis) const { return floats[(line * 2 + side) * 2 + axis]; }
};

// Whether pair `line` lies on the affine map that cell (anchor, anchor + 1)
// spans, within `tolerance`.
bool onCellMap(const StripRow& row, int anchor, int line, float tolerance) {
  const auto steps = float(line - anchor);
  for (int side = 0; side < 2; ++side)
    for (int axis = 0; axis < 2; ++axis) {
      const float top = row.at(anchor, 0, axis);
      const float predicted =
          top + steps * (row.at(anchor + 1, 0, axis) - top) + float(side) * (row.at(anchor, 1, axis) - top);
      if (std::abs(row.at(line, side, axis) - predicted) > tolerance) return false;
    }
  return true;
}

// Whether pair `line` lies exactly on the anchor's top and bottom rows of
// the layer: the same y, bit for bit. A run drawn as one quad leaves its
// inner points out of its top and bottom edges, while the rows above and
// below may keep them; only points exactly on those edges' line keep the
// rows' shared edge watertight (a point a hair off it opens a crack that a
// pixel centre can fall into).
bool onAnchorRows(const StripRow& positions, int anchor, int line) {
  return positions.at(line, 0, 1) == positions.at(anchor, 0, 1) &&
         positions.at(line, 1, 1) == positions.at(anchor, 1, 1);
}

// Whether pair `line` may be left out of the run that starts at `anchor`.
bool inRun(const StripRow& positions, const StripRow& coordinates, int anchor, int line) {
  return onAnchorRows(positions, anchor, line) && onCellMap(positions, anchor, line, kSamePosition) &&
         onCellMap(coordinates, anchor, line, kSameCoordinate);
}

// The last line of the run that starts at `anchor`: every pair after the
// anchor up to it on the anchor cell's map, in positions and coordinates,
// and on the anchor's rows.
int runEnd(const StripRow& positions, const StripRow& coordinates, int anchor, int columns) {
  int end = anchor + 1;
  while (end < columns && inRun(positions, coordinates, anchor, end + 1)) ++end;
  if (end == anchor + 1) return end;
  // The anchor cell's own far corner must lie on its map too.
  return inRun(positions, coordinates, anchor, anchor + 1) ? end : anchor + 1;
}

// The column lines a row of the compacted strip keeps: the first, then the
// last line of each run, in strip order.
void keptLines(const StripRow& positions, const StripRow& coordinates, int columns, std::vector<int>& lines) {
  lines.clear();
  lines.push_back(0);
  for (int anchor = 0; anchor < columns;) {
    anchor = runEnd(positions, coordinates, anchor, columns);
    lines.push_back(anchor);
  }
}

// A full grid's strip read by cell: rows of (columns + 1) vertex pairs,
// even rows left to right, odd rows right to left.
struct GridStrip {
  const float* positions;
  const float* coordinates;
  int columns;
  int rows;

  size_t rowFloats() const { return size_t(columns + 1) * 4; }
  StripRow positionRow(int row) const { return {positions + size_t(row) * rowFloats()}; }
  StripRow coordinateRow(int row) const { return {coordinates + size_t(row) * rowFloats()}; }
  int lineOfColumn(int row, int column) const { return row % 2 == 0 ? column : columns - column; }
  // Offset of vertex `side` (0 top, 1 bottom) of the pair at `line` in `row`.
  size_t offset(int row, int line, int side) const {
    return size_t(row) * rowFloats() + size_t(line * 2 + side) * 2;
  }
  // Point (column, row) of the grid, as the strip holds it.
  const float* position(int column, int row) const {
    return row < rows ? positions + offset(row, lineOfColumn(row, column), 0)
                      : positions + offset(rows - 1, lineOfColumn(rows - 1, column), 1);
  }
  // Whether the point lies exactly where its texture coordinate puts it.
  bool atRest(size_t at) const {
    for (int axis = 0; axis < 2; ++axis)
      if (positions[at + axis] != float(2.0 * double(coordinates[at + axis]) - 1.0)) return false;
    return true;
  }
};

// One run of a row of the compacted strip: the quad between two kept lines.
struct StripRun {
  int row;
  int firstLine, lastLine;     // in strip order
  int firstColumn, endColumn;  // the cells it covers, [first, end)
  bool atRest;
};

// Appends vertex `at` of `strip` to the output strip.
void appendVertex(const GridStrip& strip, size_t at, std::vector<float>& positions,
                  std::vector<float>& coordinates) {
  positions.insert(positions.end(), strip.positions + at, strip.positions + at + 2);
  coordinates.insert(coordinates.end(), strip.coordinates + at, strip.coordinates + at + 2);
}

// Repeats the output strip's last vertex and then `at`, so that what follows
// starts a new piece of the strip at the same parity: the four triangles
// between the pieces have no area.
void appendJump(const GridStrip& strip, size_t at, std::vector<float>& positions,
                std::vector<float>& coordinates) {
  if (positions.empty()) return;
  const size_t last = positions.size() - 2;
  positions.insert(positions.end(), {positions[last], positions[last + 1]});
  coordinates.insert(coordinates.end(), {coordinates[last], coordinates[last + 1]});
  appendVertex(strip, at, positions, coordinates);
}

// Cells checked against the runs at rest per cell of the grid before the
// split gives up (a bent grid folded across much of the layer).
constexpr size_t kFoldChecksPerCell = 16;

// Marks the runs at rest that a bent run's bounding box reaches into as
// bent. False when the grid folds too widely to check.
bool keepFoldedOverRunsInOrder(const GridStrip& strip, std::vector<StripRun>& runs) {
  const int columns = strip.columns, rows = strip.rows;
  std::vector<int> restRunOfCell(size_t(columns) * size_t(rows), -1);
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i].atRest)
      std::fill_n(restRunOfCell.begin() +
                      ptrdiff_t(size_t(runs[i].row) * size_t(columns) + size_t(runs[i].firstColumn)),
                  runs[i].endColumn - runs[i].firstColumn, int(i));
  std::vector<int> folded;
  size_t budget = kFoldChecksPerCell * restRunOfCell.size();
  // The cell index range around a coordinate span, one cell of slack on
  // either side for rounding; the exact test below decides.
  const auto cellRange = [](float low, float high, int cells) {
    const double scale = double(cells) / 2;
    const double first = std::floor((double(low) + 1) * scale) - 1;
    const double last = std::ceil((double(high) + 1) * scale) + 1;
    return std::pair<int, int>{int(std::clamp(first, 0.0, double(cells - 1))),
                               int(std::clamp(last, 0.0, double(cells - 1)))};
  };
  for (const StripRun& run : runs) {
    if (run.atRest) continue;
    float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (const int line : {run.firstLine, run.lastLine})
      for (int side = 0; side < 2; ++side)
        for (int axis = 0; axis < 2; ++axis) {
          const float value = strip.positions[strip.offset(run.row, line, side) + size_t(axis)];
          if (!std::isfinite(value)) return false;
          low[axis] = std::min(low[axis], value);
          high[axis] = std::max(high[axis], value);
        }
    const auto [column0, column1] = cellRange(low[0], high[0], columns);
    const auto [row0, row1] = cellRange(low[1], high[1], rows);
    const size_t checks = size_t(column1 - column0 + 1) * size_t(row1 - row0 + 1);
    if (checks > budget) return false;
    budget -= checks;
    for (int row = row0; row <= row1; ++row)
      for (int column = column0; column <= column1; ++column) {
        const int rest = restRunOfCell[size_t(row) * size_t(columns) + size_t(column)];
        if (rest < 0) continue;
        // The cell's own corners: at rest, its footprint is their box.
        const float* topLeft = strip.position(column, row);
        const float* bottomRight = strip.position(column + 1, row + 1);
        if (topLeft[0] < high[0] && bottomRight[0] > low[0] && topLeft[1] < high[1] &&
            bottomRight[1] > low[1])
          folded.push_back(rest);
      }
  }
  for (const int rest : folded) runs[size_t(rest)].atRest = false;
  return true;
}
}  // namespace

KPMeshFilter::KPMeshFilter(std::shared_ptr<KPMetalContext> context) : KPFilterProjector(std::move(context)) {
  mFilterFPS_ = (oZCommon::isiPhone6sOrAbove() || oZCommon::isiPadProOrAbove()) ? kFastDeviceFPS : 60.0;
}

size_t KPMeshFilter::gridFloatCount(int columns, int rows) {
  return size_t(rows) * size_t(columns + 1) * 4;
}

std::vector<float> KPMeshFilter::gridTextureCoordinates(int columns, int rows) {
  std::vector<float> coordinates;
  if (columns <= 0 || rows <= 0) return coordinates;
  coordinates.reserve(gridFloatCount(columns, rows));
  const float du = 1.0f / float(columns);
  const float dv = 1.0f / float(rows);
  for (int row = 0; row < rows; ++row) {
    for (int line = 0; line <= columns; ++line) {
      const int column = row % 2 == 0 ? line : columns - line;
      const float u = float(column) * du;
      coordinates.insert(coordinates.end(), {u, float(row) * dv, u, float(row + 1) * dv});
    }
  }
  return coordinates;
}

int KPMeshFilter::compactGridStrip(const float* positions, const float* coordinates, int columns, int rows,
                                   float* outPositions, float* outCoordinates) {
  const size_t rowFloats = size_t(columns + 1) * 4;
  int kept = 0;
  const auto keep = [&](const float* rowPositions, const float* rowCoordinates, int line) {
    std::memcpy(outPositions + size_t(kept) * 2, rowPositions + line * 4, 4 * sizeof(float));
    std::memcpy(outCoordinates + size_t(kept) * 2, rowCoordinates + line * 4, 4 * sizeof(float));
    kept += 2;
  };
  std::vector<int> lines;
  for (int row = 0; row < rows; ++row) {
    const StripRow rowPositions{positions + size_t(row) * rowFloats};
    const StripRow rowCoordinates{coordinates + size_t(row) * rowFloats};
    keptLines(rowPositions, rowCoordinates, columns, lines);
    for (const int line : lines) keep(rowPositions.floats, rowCoordinates.floats, line);
  }
  return kept;
}

KPMeshFilter::StripAtRest KPMeshFilter::splitGridStripAtRest(const float* positions, const float* coordinates,
                                                             int columns, int rows) {
  StripAtRest split;
  if (columns <= 0 || rows <= 0) return split;
  const GridStrip strip{positions, coordinates, columns, rows};
  std::vector<StripRun> runs;
  std::vector<int> lines;
  for (int row = 0; row < rows; ++row) {
    keptLines(strip.positionRow(row), strip.coordinateRow(row), columns, lines);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      const int first = lines[i], last = lines[i + 1];
      const bool atRest =
          strip.atRest(strip.offset(row, first, 0)) && strip.atRest(strip.offset(row, first, 1)) &&
          strip.atRest(strip.offset(row, last, 0)) && strip.atRest(strip.offset(row, last, 1));
      const int column0 = strip.lineOfColumn(row, first), column1 = strip.lineOfColumn(row, last);
      runs.push_back({row, first, last, std::min(column0, column1), std::max(column0, column1), atRest});
    }
  }
  if (!keepFoldedOverRunsInOrder(strip, runs))
    for (StripRun& run : runs) run.atRest = false;

  // The bent runs in strip order; a run that does not go on from the last
  // pair written starts a new piece.
  int lastRow = -1, lastLine = -1;
  for (const StripRun& run : runs) {
    if (run.atRest) continue;
    const auto appendPair = [&](int line) {
      appendVertex(strip, strip.offset(run.row, line, 0), split.bentPositions, split.bentCoordinates);
      appendVertex(strip, strip.offset(run.row, line, 1), split.bentPositions, split.bentCoordinates);
    };
    if (run.row != lastRow || run.firstLine != lastLine) {
      appendJump(strip, strip.offset(run.row, run.firstLine, 0), split.bentPositions, split.bentCoordinates);
      appendPair(run.firstLine);
    }
    appendPair(run.lastLine);
    lastRow = run.row;
    lastLine = run.lastLine;
  }

  // The runs at rest as rectangles: a run covering the same columns as one
  // in the row above extends that one's rectangle.
  struct Rectangle {
    int column0, column1, row0, row1;
  };
  std::vector<Rectangle> rectangles;
  std::map<std::pair<int, int>, size_t> open, nextOpen;
  size_t runIndex = 0;
  for (int row = 0; row < rows; ++row) {
    nextOpen.clear();
    for (; runIndex < runs.size() && runs[runIndex].row == row; ++runIndex) {
      const StripRun& run = runs[runIndex];
      if (!run.atRest) continue;
      const std::pair<int, int> span{run.firstColumn, run.endColumn};
      const auto above = open.find(span);
      if (above != open.end()) {
        rectangles[above->second].row1 = row + 1;
        nextOpen[span] = above->second;
      } else {
        nextOpen[span] = rectangles.size();
        rectangles.push_back({run.firstColumn, run.endColumn, row, row + 1});
      }
    }
    std::swap(open, nextOpen);
  }
  const auto pointOffset = [&](int column, int row) {
    return size_t(strip.position(column, row) - positions);
  };
  for (const Rectangle& r : rectangles) {
    appendJump(strip, pointOffset(r.column0, r.row0), split.restPositions, split.restCoordinates);
    for (const auto& [column, row] : {std::pair{r.column0, r.row0}, std::pair{r.column0, r.row1},
                                      std::pair{r.column1, r.row0}, std::pair{r.column1, r.row1}})
      appendVertex(strip, pointOffset(column, row), split.restPositions, split.restCoordinates);
  }
  return split;
}

void KPMeshFilter::initUniformBuffers() {
  // The unit quad the layer is drawn on while no grid was sent.
  const auto& context = metalContext();
  if (!context || !context->device()) return;
  mVertexBuffer_ = context->device()->newBuffer(kProjectedQuad.data(), sizeof(kProjectedQuad));
  mTextureBuffer_ = context->device()->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
  filteredSampler_ = kppass::makeLinearClampSampler(*context, passName());
  plat::gpu::SamplerDescriptor unfiltered;  // nearest, clamped to the edge
  unfiltered.label = passName() + " at rest";
  unfilteredSampler_ = context->device()->newSamplerState(unfiltered);
}

bool KPMeshFilter::initVerticesParams(const plat::Value& params) {
  const int64_t highX = params[kHighResSizeXKey].asInt();
  const int64_t highY = params[kHighResSizeYKey].asInt();
  const int64_t lowX = params[kLowResSizeXKey].asInt();
  const int64_t lowY = params[kLowResSizeYKey].asInt();
  if (!usableGridSize(highX, highY) || !usableGridSize(lowX, lowY)) {
    plat::logError("KPMeshFilter: unusable grid sizes {}x{} and {}x{}", highX, highY, lowX, lowY);
    return false;
  }
  const auto& device = metalContext()->device();
  mHighResMeshSizeX_ = int(highX);
  mHighResMeshSizeY_ = int(highY);
  mLowResMeshSizeX_ = int(lowX);
  mLowResMeshSizeY_ = int(lowY);
  const size_t gridBytes = std::max(gridFloatCount(mHighResMeshSizeX_, mHighResMeshSizeY_),
                                    gridFloatCount(mLowResMeshSizeX_, mLowResMeshSizeY_)) *
                           sizeof(float);
  mImageVertices_ = device->newBuffer(gridFloatCount(mHighResMeshSizeX_, mHighResMeshSizeY_) * sizeof(float));
  mDrawnVertices_ = device->newBuffer(gridBytes);
  mDrawnTextureCoordinates_ = device->newBuffer(gridBytes);
  mHighResolutionTextureCoordinates_ =
      device->newBuffer(gridFloatCount(mHighResMeshSizeX_, mHighResMeshSizeY_) * sizeof(float));
  mLowResolutionTextureCoordinates_ =
      device->newBuffer(gridFloatCount(mLowResMeshSizeX_, mLowResMeshSizeY_) * sizeof(float));
  initTextureVertices();
  return true;
}

void KPMeshFilter::initTextureVertices() {
  if (mTextureInited_) return;
  initLowResTextureVertices();
  initHighResTextureVertices();
  mTextureInited_ = true;
}

void KPMeshFilter::initLowResTextureVertices() {
  const auto coordinates = gridTextureCoordinates(mLowResMeshSizeX_, mLowResMeshSizeY_);
  std::memcpy(mLowResolutionTextureCoordinates_->contents(), coordinates.data(),
              coordinates.size() * sizeof(float));
}

void KPMeshFilter::initHighResTextureVertices() {
  const auto coordinates = gridTextureCoordinates(mHighResMeshSizeX_, mHighResMeshSizeY_);
  std::memcpy(mHighResolutionTextureCoordinates_->contents(), coordinates.data(),
              coordinates.size() * sizeof(float));
}

std::optional<KPMeshFilter::Grid> KPMeshFilter::gridFromParams(const plat::Value& params) {
  const int64_t count = params[kVerticesCountKey].asInt();
  const auto* vertices = params[kVerticesKey].getData();
  if (count <= 0 || !vertices) return std::nullopt;
  if (!mLowResolutionTextureCoordinates_ && !initVerticesParams(params)) return std::nullopt;

  const bool highResolution = params[kUseHighResolutionKey].asBool();
  const auto& coordinates =
      highResolution ? mHighResolutionTextureCoordinates_ : mLowResolutionTextureCoordinates_;
  // Never read or write past the dictionary's block, the position buffer or
  // the chosen coordinate buffer, whatever the count claims.
  const size_t floats =
      std::min({size_t(count), vertices->size() / sizeof(float), mImageVertices_->length() / sizeof(float)});
  auto* positions = static_cast<float*>(mImageVertices_->contents());
  std::memcpy(positions, vertices->data(), floats * sizeof(float));
  if (invertImage())
    for (size_t i = 1; i < floats; i += 2) positions[i] = -positions[i];
  mParamID_ = int(params[kParamIDKey].asInt());
  const size_t vertexCount = std::min(floats / 2, coordinates->length() / (2 * sizeof(float)));
  if (vertexCount == 0) return std::nullopt;
  const int columns = highResolution ? mHighResMeshSizeX_ : mLowResMeshSizeX_;
  const int rows = highResolution ? mHighResMeshSizeY_ : mLowResMeshSizeY_;
  // A grid cut short by its dictionary is drawn as it came.
  if (vertexCount * 2 != gridFloatCount(columns, rows) || gridDrawing_ == GridDrawing::WholeStrip)
    return Grid{mImageVertices_, coordinates, int(vertexCount), int(vertexCount)};
  const int drawn = compactGridStrip(positions, static_cast<const float*>(coordinates->contents()), columns,
                                     rows, static_cast<float*>(mDrawnVertices_->contents()),
                                     static_cast<float*>(mDrawnTextureCoordinates_->contents()));
  return Grid{mImageVertices_, coordinates, int(vertexCount), drawn, true, columns, rows};
}

std::optional<KPMeshFilter::Grid> KPMeshFilter::gridForParams(
    const std::shared_ptr<const plat::Value>& params) {
  // A dictionary is never changed once handed over, so the same one holds
  // the same grid.
  if (params != mGridParams_ || invertImage() != mGridInverted_) {
    mGrid_ = params ? gridFromParams(*params) : std::nullopt;
    mGridParams_ = params;
    mGridInverted_ = invertImage();
  }
  return mGrid_;
}

void KPMeshFilter::splitGridAtRest(Grid& grid) {
  if (grid.split) return;
  grid.split = true;
  const StripAtRest split = splitGridStripAtRest(
      static_cast<const float*>(grid.positions->contents()),
      static_cast<const float*>(grid.textureCoordinates->contents()), grid.columns, grid.rows);
  const auto& device = metalContext()->device();
  const auto buffer = [&](const std::vector<float>& floats) {
    return floats.empty() ? nullptr : device->newBuffer(floats.data(), floats.size() * sizeof(float));
  };
  grid.restPositions = buffer(split.restPositions);
  grid.restCoordinates = buffer(split.restCoordinates);
  grid.bentPositions = buffer(split.bentPositions);
  grid.bentCoordinates = buffer(split.bentCoordinates);
  grid.restVertexCount = int(split.restPositions.size() / 2);
  grid.bentVertexCount = int(split.bentPositions.size() / 2);
}

bool KPMeshFilter::drawsSplit(const Grid& grid, const KPFilterProjectorInput& input) const {
  return gridDrawing_ == GridDrawing::SplitAtRest && grid.compacted && applying() && !invertImage() &&
         filteredSampler_ && unfilteredSampler_ && input.inputImage && input.target &&
         KPTexelAlignedInput::mapsTexelForTexel(input.inputImage->size(), input.target->size(),
                                                input.blendInfo);
}

int KPMeshFilter::composeVeticesOnCommandEncodeForInput(RenderCommandEncoder& encoder,
                                                        const KPFilterProjectorInput& input) {
  std::optional<Grid> grid = gridForParams(getParams());
  splitRun_.reset();
  lastRestVertexCount_ = 0;
  lastPieceCount_ = 1;
  if (grid && drawsSplit(*grid, input)) {
    splitGridAtRest(*mGrid_);
    grid = mGrid_;
    if (grid->restVertexCount > 0 || grid->bentVertexCount > 0) splitRun_ = grid;
  }
  if (!grid) grid = Grid{mVertexBuffer_, mTextureBuffer_, 4, 4};
  lastTextureCoordinates_ = grid->textureCoordinates;
  lastVertexCount_ = grid->vertexCount;
  lastDrawnVertexCount_ = grid->drawnVertexCount;
  int vertexCount = grid->drawnVertexCount;
  if (splitRun_) {
    // The part at rest is drawn first (composeCommandEncoderForInput), the
    // bent part last, the last of its pieces by the base; a grid wholly at
    // rest is one draw.
    lastRestVertexCount_ = grid->restVertexCount;
    lastDrawnVertexCount_ = grid->restVertexCount + grid->bentVertexCount;
    const bool bent = grid->bentVertexCount > 0;
    const int lastStart = bent ? lastPieceStart(grid->bentVertexCount) : 0;
    const size_t offset = size_t(lastStart) * 2 * sizeof(float);
    encoder.setVertexBuffer(bent ? grid->bentPositions : grid->restPositions, offset, 0);
    encoder.setVertexBuffer(bent ? grid->bentCoordinates : grid->restCoordinates, offset, 1);
    vertexCount = (bent ? grid->bentVertexCount : grid->restVertexCount) - lastStart;
    lastPieceCount_ = lastStart / pieceVertices() + 1;
  } else {
    encoder.setVertexBuffer(grid->compacted ? mDrawnVertices_ : grid->positions, 0, 0);
    encoder.setVertexBuffer(grid->compacted ? mDrawnTextureCoordinates_ : grid->textureCoordinates, 0, 1);
  }

  const oZBlendInfo placement =
      applying() ? input.blendInfo
                 : computeCompensatedBlendInfoForBaseSizeViewSizeContentOffsetZoomAndTarget(
                       input.blendInfo, input.baseSize, input.viewSize, input.contentOffset, input.zoom,
                       input.target);
  const auto matrix =
      computeTransformMatrixOnTargetForBlendInfoAndViewSize(input.target, placement, input.viewSize)
          .convertToMetal();
  encoder.setVertexBytes(matrix.data(), sizeof(matrix), 3);
  return vertexCount;
}

void KPMeshFilter::composeCommandEncoderForInput(RenderCommandEncoder& encoder,
                                                 const KPFilterProjectorInput&) {
  if (!splitRun_) return;
  const Grid grid = *std::exchange(splitRun_, std::nullopt);
  encoder.setFragmentSamplerState(unfilteredSampler_, 0);
  if (grid.bentVertexCount == 0) return;  // the base's draw is the part at rest
  if (grid.restVertexCount > 0) {
    encoder.setVertexBuffer(grid.restPositions, 0, 0);
    encoder.setVertexBuffer(grid.restCoordinates, 0, 1);
    encoder.drawPrimitives(PrimitiveType::TriangleStrip, 0, static_cast<uint32_t>(grid.restVertexCount));
  }
  encoder.setFragmentSamplerState(filteredSampler_, 0);
  const int lastStart = lastPieceStart(grid.bentVertexCount);
  if (lastStart == 0) {
    encoder.setVertexBuffer(grid.bentPositions, 0, 0);
    encoder.setVertexBuffer(grid.bentCoordinates, 0, 1);
    return;
  }
  // The bent part in pieces, each handed to the rasteriser before the next
  // is set up: llvmpipe sets up a draw's triangles on one thread and
  // rasterises what was handed over meanwhile, so the part at rest and the
  // first pieces are drawn while the later ones are set up. Each piece
  // repeats the two vertices before the next, so every triangle of the strip
  // is drawn once, from the same vertices in the same order.
  encoder.setVertexBuffer(grid.bentPositions, 0, 0);
  encoder.setVertexBuffer(grid.bentCoordinates, 0, 1);
  const int piece = pieceVertices();
  for (int start = 0; start < lastStart; start += piece) {
    encoder.handOverDraws();
    encoder.drawPrimitives(PrimitiveType::TriangleStrip, static_cast<uint32_t>(start),
                           static_cast<uint32_t>(piece + 2));
  }
  encoder.handOverDraws();
  encoder.setVertexBuffer(grid.bentPositions, size_t(lastStart) * 2 * sizeof(float), 0);
  encoder.setVertexBuffer(grid.bentCoordinates, size_t(lastStart) * 2 * sizeof(float), 1);
}

int KPMeshFilter::pieceVertices() const {
  return std::max(kPieceStartStep, verticesPerPiece_ / kPieceStartStep * kPieceStartStep);
}

int KPMeshFilter::lastPieceStart(int vertices) const {
  // Every piece but the last draws pieceVertices() triangles; the last at
  // least one.
  if (vertices < 3) return 0;
  const int piece = pieceVertices();
  return (vertices - 3) / piece * piece;
}

void KPMeshFilter::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
    plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // Read before the base picks the program for this run.
  fullOpacity_ = blendInfo.alpha == 1;
  KPFilterProjector::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      image, blendInfo, baseSize, viewSize, contentOffset, zoom, target, commandBuffer);
}
