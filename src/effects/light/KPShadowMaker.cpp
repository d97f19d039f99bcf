/*
 * Draws a layer's shadow in stages: the layer's alpha becomes a white silhouette with a margin,
 * which is blurred, tinted and then warped through a mesh spanned by the four shadow corners. The
 * cast method runs the stages in order, after rebuilding the mesh, images and mesh filter if the
 * layer or its image size has changed. mBlurInput keeps the unblurred silhouette,
 * mInputImageTarget holds the blurred one and mColoringTarget the tinted one.
 */
#include "effects/light/KPShadowMaker.h"

#include <algorithm>
#include <cmath>

#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPShadowParams.h"
#include "gpu/KPAlphaToWhiteFilter.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPLayerProjector.h"
#include "gpu/KPMeshFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPWhiteToColorAndAlphaFilter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"

namespace {

constexpr KPLayerProjector::Quad kFullQuad{-1, -1, 1, -1, -1, 1, 1, 1};

struct Corner {
  float x;
  float y;
};

Corner lerp(Corner a, Corner b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The radius as the blur kernel can take it; a damaged record must not
// re-blur on every call (NaN never equals itself) or reach the kernel.
float usableBlurRadius(float radius) {
  return std::isfinite(radius) && radius > 0 ? radius : 0.0f;
}

}  // namespace

KPShadowMaker::KPShadowMaker()
    : mMeshFilter(KPFilterProjector::create<KPMeshFilter>()), mBlurTool(std::make_unique<KPBlurTool>()) {}

KPShadowMaker::~KPShadowMaker() = default;

// The shorter side gets its share of 17 points, rounded and then raised to an odd number: 400 by
// 300 gives 12.75, so 13, and the result is (17, 13). Without a positive, finite longer side both
// axes get 17.
std::pair<int, int> KPShadowMaker::meshPointsForDisplayedSize(plat::Size displayed) {
  const auto width = static_cast<float>(displayed.width);
  const auto height = static_cast<float>(displayed.height);
  const float longer = std::max(width, height);
  const float shorter = std::min(width, height);
  int points = kLongSideMeshPoints;
  if (std::isfinite(longer) && longer > 0 && shorter >= 0) {
    points = static_cast<int>(std::lround(float(kLongSideMeshPoints) * shorter / longer));
    if (points % 2 == 0) points += 1;
    // A layer over 11 times as long as wide would get a single row: no cell.
    points = std::max(points, kMinMeshPoints);
  }
  if (width > height) return {kLongSideMeshPoints, points};
  return {points, kLongSideMeshPoints};
}

oZBlendInfo KPShadowMaker::processBlendInfo(const oZBlendInfo& layerPlacement) {
  oZBlendInfo frame = layerPlacement;
  frame.scale = {layerPlacement.scale.width / kSilhouetteScale,
                 layerPlacement.scale.height / kSilhouetteScale};
  // The offset moves back by half the growth, which keeps the centre. On one axis, scale 0.4 at
  // offset 0.3 becomes scale 0.5 at offset 0.25, and both are centred on 0.5.
  frame.offset = {layerPlacement.offset.x - (frame.scale.width - layerPlacement.scale.width) / 2,
                  layerPlacement.offset.y - (frame.scale.height - layerPlacement.scale.height) / 2};
  return frame;
}

// Each row of cells contributes two points per column, one from mesh row y and one from row y + 1,
// so 3 by 3 points give 12 strip points or 24 floats. Too few points, or a mesh shorter than the
// grid, gives an empty strip.
std::vector<float> KPShadowMaker::stripForMesh(const std::vector<float>& mesh, int pointsX, int pointsY) {
  std::vector<float> strip;
  if (pointsX < 1 || pointsY < 2 || mesh.size() < size_t(pointsX) * size_t(pointsY) * 2) return strip;
  strip.reserve(size_t(pointsY - 1) * size_t(pointsX) * 4);
  const auto append = [&](int x, int y) {
    const size_t index = (size_t(y) * size_t(pointsX) + size_t(x)) * 2;
    strip.push_back(mesh[index]);
    strip.push_back(mesh[index + 1]);
  };
  for (int y = 0; y + 1 < pointsY; ++y) {
    for (int step = 0; step < pointsX; ++step) {
      // Odd rows run backwards so that the strip goes on at the column where the previous row
      // ended. The point shared by both rows is repeated there, with no jump across the mesh.
      const int x = y % 2 == 0 ? step : pointsX - 1 - step;
      append(x, y);
      append(x, y + 1);
    }
  }
  return strip;
}

void KPShadowMaker::castShadowOfOnTargetCommandBuffer(
    const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!layer || !layer->shadowParams()) return;
  if (!layer->image() || !layer->image()->texture() || !target || !target->texture() || !commandBuffer) {
    plat::logWarning("KPShadowMaker: no layer image, target or command buffer; nothing drawn");
    return;
  }
  const KPShadowParams& params = *layer->shadowParams();
  if (needsPreparation(layer)) {
    initMeshForLayer(*layer, target->size());
    lastLayer_ = layer;
    lastLayerSize_ = layer->image()->size();
    // A fresh silhouette is unblurred, so radius 0 is already satisfied and a positive radius
    // triggers a pass.
    lastBlurRadius_ = 0;
    // A mesh filter fixes its grid on its first draw: a new grid needs a new filter.
    mMeshFilter = KPFilterProjector::create<KPMeshFilter>();
  }
  convertPointsToMesh(params);
  blurSilhouetteIfNeeded(usableBlurRadius(params.blurRadius()));
  colorSilhouette(params, commandBuffer);
  fillAndUpdateFilterParams(convertMeshToGLPoints());

  const plat::Size targetSize = target->size();
  // The frame is placed on the canvas as it is: no zoom or scroll of the view applies.
  mMeshFilter->setApplying(true);
  mMeshFilter->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      mColoringTarget, processBlendInfo(layer->blendInfo()), targetSize, targetSize, {0, 0}, 1.0f, target,
      commandBuffer);
}

bool KPShadowMaker::needsPreparation(const std::shared_ptr<KPLayer>& layer) const {
  const plat::Size size = layer->image()->size();
  // The weak pointer yields null once the remembered layer is gone, so a new layer at the same
  // address still counts as different.
  return lastLayer_.lock() != layer || size.width != lastLayerSize_.width ||
         size.height != lastLayerSize_.height || !mBlurInput;
}

void KPShadowMaker::initMeshForLayer(const KPLayer& layer, plat::Size canvasSize) {
  const auto [pointsX, pointsY] = meshPointsForDisplayedSize(getImageRectForLayer(layer, canvasSize));
  mMeshSizeX = pointsX;
  mMeshSizeY = pointsY;
  mLowResMeshSizeX = mHighResMeshSizeX = pointsX - 1;
  mLowResMeshSizeY = mHighResMeshSizeY = pointsY - 1;
  mMesh.assign(size_t(pointsX) * size_t(pointsY) * 2, 0.0f);
  // Four floats per mesh point are enough for the strip, which needs that many for all rows but
  // one: a 17 by 13 mesh reserves 884 here and fills 816.
  mGLMesh.assign(size_t(pointsX) * size_t(pointsY) * 4, 0.0f);
  initializeVertices();
  mUseHighResolution = true;
  convertMeshToGLPoints();
  prepareInputImage(layer);
}

plat::Size KPShadowMaker::getImageRectForLayer(const KPLayer& layer, plat::Size canvasSize) const {
  plat::Size onScreen = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen().size;
  // Without a canvas on screen (headless renders, exports) the target, which
  // has the canvas's aspect, stands in: only the aspect matters here.
  if (!(onScreen.width > 0 && onScreen.height > 0)) onScreen = canvasSize;
  const plat::Size scale = layer.blendInfo().scale;
  return {onScreen.width * scale.width, onScreen.height * scale.height};
}

void KPShadowMaker::initializeVertices() {
  for (int y = 0; y < mMeshSizeY; ++y) {
    for (int x = 0; x < mMeshSizeX; ++x) {
      const size_t index = (size_t(y) * size_t(mMeshSizeX) + size_t(x)) * 2;
      mMesh[index] = float(x) / float(mMeshSizeX - 1);
      mMesh[index + 1] = float(y) / float(mMeshSizeY - 1);
    }
  }
}

void KPShadowMaker::prepareInputImage(const KPLayer& layer) {
  const plat::Size size =
      oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaxSilhouetteSide, layer.image()->size());
  const auto context = KPMetalContext::defaultContext();
  mInputImageTarget = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  mBlurInput = KPMetalImage::createWithSize(size);
  if (!mProjector) mProjector = std::make_unique<KPLayerProjector>(context);
  if (!mAlphaToWhite) mAlphaToWhite = std::make_shared<KPAlphaToWhiteFilter>(context);

  oZBlendInfo centred = oZBlendInfoMakeDefault();
  centred.scale = {kSilhouetteScale, kSilhouetteScale};
  // Leaves 0.1 of the frame free on each side, which gives the blur room to spread beyond the
  // layer's edges.
  centred.offset = {(1 - kSilhouetteScale) / 2, (1 - kSilhouetteScale) / 2};
  mProjector->projctImageWithBlendInfoBaseAspectAndVerticesOnTarget(
      layer.image(), centred, float(size.width / size.height), kFullQuad, mBlurInput);
  mAlphaToWhite->filterImageOnTarget(mBlurInput, mInputImageTarget);
  // mBlurInput first served as scratch for the projected layer. After this copy both images hold
  // the same unblurred silhouette, so a shadow with radius 0 can be coloured without a blur pass.
  mBlurInput->copyImage(mInputImageTarget);
  mColoringTarget = KPMetalImage::createWithSize(mBlurInput->size());
}

// Interpolates down the left and right sides to the row, then between them to the point. Moving
// one corner by 0.4 therefore moves the mesh centre by 0.1, while the two sides that don't touch
// that corner stay put.
void KPShadowMaker::convertPointsToMesh(const KPShadowParams& params) {
  const Corner topLeft{params.pointTLX(), params.pointTLY()};
  const Corner topRight{params.pointTRX(), params.pointTRY()};
  const Corner bottomLeft{params.pointBLX(), params.pointBLY()};
  const Corner bottomRight{params.pointBRX(), params.pointBRY()};
  for (int y = 0; y < mMeshSizeY; ++y) {
    const float t = float(y) / float(mMeshSizeY - 1);
    const Corner left = lerp(topLeft, bottomLeft, t);
    const Corner right = lerp(topRight, bottomRight, t);
    for (int x = 0; x < mMeshSizeX; ++x) {
      const Corner point = lerp(left, right, float(x) / float(mMeshSizeX - 1));
      const size_t index = (size_t(y) * size_t(mMeshSizeX) + size_t(x)) * 2;
      mMesh[index] = point.x;
      mMesh[index + 1] = point.y;
    }
  }
}

// Blurs from the untouched mBlurInput, so successive radii replace each other rather than add up.
// Going from 5 back to 0 also runs a pass, since mInputImageTarget still holds the blur of 5.
// Without a command buffer the old radius is kept, and the next call tries again.
void KPShadowMaker::blurSilhouetteIfNeeded(float radius) {
  if (radius == lastBlurRadius_) return;
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  if (!commandBuffer) return;
  commandBuffer->setLabel("KPShadowMakerBlur");
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(mBlurInput, radius, mInputImageTarget, commandBuffer);
  commandBuffer->commit();
  // The colour pass reads mInputImageTarget from the caller's command buffer, so the blur has to
  // be finished before that one runs.
  commandBuffer->waitUntilCompleted();
  lastBlurRadius_ = radius;
  ++blurPassCount_;
}

void KPShadowMaker::colorSilhouette(const KPShadowParams& params,
                                    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  if (!mWhiteToColorAndAlpha)
    mWhiteToColorAndAlpha = std::make_shared<KPWhiteToColorAndAlphaFilter>(KPMetalContext::defaultContext());
  // Dividing by 255 turns 51 into 0.2 and 255 into 1; the colour's own alpha is fixed at 1.
  mWhiteToColorAndAlpha->setColor(
      plat::graphics::Color{params.red() / 255.0, params.green() / 255.0, params.blue() / 255.0, 1.0});
  mWhiteToColorAndAlpha->filterImageOnTargetCommandBuffer(mInputImageTarget, mColoringTarget, commandBuffer);
}

// Returns the number of floats, not of points; fillAndUpdateFilterParams takes its byte size from
// it.
int KPShadowMaker::convertMeshToGLPoints() {
  const std::vector<float> strip = stripForMesh(mMesh, mMeshSizeX, mMeshSizeY);
  std::copy_n(strip.begin(), std::min(strip.size(), mGLMesh.size()), mGLMesh.begin());
  return static_cast<int>(std::min(strip.size(), mGLMesh.size()));
}

void KPShadowMaker::fillAndUpdateFilterParams(int count) {
  plat::Value params = plat::Value::dictionary();
  params[KPMeshFilter::kVerticesKey] = plat::Value::data(mGLMesh.data(), size_t(count) * sizeof(float));
  params[KPMeshFilter::kVerticesCountKey] = int64_t(count);
  params[KPMeshFilter::kHighResSizeXKey] = mHighResMeshSizeX;
  params[KPMeshFilter::kHighResSizeYKey] = mHighResMeshSizeY;
  params[KPMeshFilter::kLowResSizeXKey] = mLowResMeshSizeX;
  params[KPMeshFilter::kLowResSizeYKey] = mLowResMeshSizeY;
  params[KPMeshFilter::kUseHighResolutionKey] = mUseHighResolution;
  params[KPMeshFilter::kParamIDKey] = ++mParamID;
  mMeshFilter->updateParams(params);
}
