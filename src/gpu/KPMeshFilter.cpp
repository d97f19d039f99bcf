#include "gpu/KPMeshFilter.h"

#include <algorithm>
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
  mImageVertices_ = device->newBuffer(gridFloatCount(mHighResMeshSizeX_, mHighResMeshSizeY_) * sizeof(float));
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
  return Grid{mImageVertices_, coordinates, int(vertexCount)};
}

int KPMeshFilter::composeVeticesOnCommandEncodeForInput(RenderCommandEncoder& encoder,
                                                        const KPFilterProjectorInput& input) {
  const auto params = getParamsCopy();
  std::optional<Grid> grid = params ? gridFromParams(*params) : std::nullopt;
  if (!grid) grid = Grid{mVertexBuffer_, mTextureBuffer_, 4};
  encoder.setVertexBuffer(grid->positions, 0, 0);
  encoder.setVertexBuffer(grid->textureCoordinates, 0, 1);
  lastTextureCoordinates_ = grid->textureCoordinates;
  lastVertexCount_ = grid->vertexCount;

  const oZBlendInfo placement =
      applying() ? input.blendInfo
                 : computeCompensatedBlendInfoForBaseSizeViewSizeContentOffsetZoomAndTarget(
                       input.blendInfo, input.baseSize, input.viewSize, input.contentOffset, input.zoom,
                       input.target);
  const auto matrix =
      computeTransformMatrixOnTargetForBlendInfoAndViewSize(input.target, placement, input.viewSize)
          .convertToMetal();
  encoder.setVertexBytes(matrix.data(), sizeof(matrix), 3);
  return grid->vertexCount;
}
