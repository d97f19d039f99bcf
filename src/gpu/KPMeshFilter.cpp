#include "gpu/KPMeshFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/oZCommon.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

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

// The last line of the run that starts at `anchor`: every pair after the
// anchor up to it on the anchor cell's map, in positions and coordinates.
int runEnd(const StripRow& positions, const StripRow& coordinates, int anchor, int columns) {
  int end = anchor + 1;
  while (end < columns && onCellMap(positions, anchor, end + 1, kSamePosition) &&
         onCellMap(coordinates, anchor, end + 1, kSameCoordinate))
    ++end;
  if (end == anchor + 1) return end;
  // The anchor cell's own far corner must lie on its map too.
  return onCellMap(positions, anchor, anchor + 1, kSamePosition) &&
                 onCellMap(coordinates, anchor, anchor + 1, kSameCoordinate)
             ? end
             : anchor + 1;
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
  for (int row = 0; row < rows; ++row) {
    const StripRow rowPositions{positions + size_t(row) * rowFloats};
    const StripRow rowCoordinates{coordinates + size_t(row) * rowFloats};
    keep(rowPositions.floats, rowCoordinates.floats, 0);
    for (int anchor = 0; anchor < columns;) {
      anchor = runEnd(rowPositions, rowCoordinates, anchor, columns);
      keep(rowPositions.floats, rowCoordinates.floats, anchor);
    }
  }
  return kept;
}

void KPMeshFilter::initUniformBuffers() {
  // The unit quad the layer is drawn on while no grid was sent.
  const auto& context = metalContext();
  if (!context || !context->device()) return;
  mVertexBuffer_ = context->device()->newBuffer(kProjectedQuad.data(), sizeof(kProjectedQuad));
  mTextureBuffer_ = context->device()->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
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
  if (vertexCount * 2 != gridFloatCount(columns, rows))
    return Grid{mImageVertices_, coordinates, int(vertexCount), int(vertexCount)};
  const int drawn = compactGridStrip(positions, static_cast<const float*>(coordinates->contents()), columns,
                                     rows, static_cast<float*>(mDrawnVertices_->contents()),
                                     static_cast<float*>(mDrawnTextureCoordinates_->contents()));
  return Grid{mImageVertices_, coordinates, int(vertexCount), drawn, true};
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

int KPMeshFilter::composeVeticesOnCommandEncodeForInput(RenderCommandEncoder& encoder,
                                                        const KPFilterProjectorInput& input) {
  std::optional<Grid> grid = gridForParams(getParams());
  if (!grid) grid = Grid{mVertexBuffer_, mTextureBuffer_, 4, 4};
  encoder.setVertexBuffer(grid->compacted ? mDrawnVertices_ : grid->positions, 0, 0);
  encoder.setVertexBuffer(grid->compacted ? mDrawnTextureCoordinates_ : grid->textureCoordinates, 0, 1);
  lastTextureCoordinates_ = grid->textureCoordinates;
  lastVertexCount_ = grid->vertexCount;
  lastDrawnVertexCount_ = grid->drawnVertexCount;

  const oZBlendInfo placement =
      applying() ? input.blendInfo
                 : computeCompensatedBlendInfoForBaseSizeViewSizeContentOffsetZoomAndTarget(
                       input.blendInfo, input.baseSize, input.viewSize, input.contentOffset, input.zoom,
                       input.target);
  const auto matrix =
      computeTransformMatrixOnTargetForBlendInfoAndViewSize(input.target, placement, input.viewSize)
          .convertToMetal();
  encoder.setVertexBytes(matrix.data(), sizeof(matrix), 3);
  return grid->drawnVertexCount;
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
