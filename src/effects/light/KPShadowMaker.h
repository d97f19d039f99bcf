#pragma once

// Renders a layer's cast shadow: the layer's silhouette (its alpha), tinted
// with the shadow colour, blurred, and warped by the four shadow corners
// through a 17-point mesh onto a canvas-sized target.
//
// The silhouette is taken once per layer and image size and kept, the blurred
// silhouette once per radius: dragging a corner only redoes the mesh, the
// colour pass and the warp. New pixels at the same size are not noticed; the
// owner drops the maker to make it take the silhouette again.
//
// Not thread-safe: the owner serialises the calls. The blur blocks the calling
// thread until the GPU has finished it; the colour and warp passes are only
// encoded on the caller's command buffer.

#include <memory>
#include <utility>
#include <vector>

#include "document/oZBlendInfo.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPAlphaToWhiteFilter;
class KPBlurTool;
class KPLayer;
class KPLayerProjector;
class KPMeshFilter;
class KPMetalImage;
class KPShadowParams;
class KPWhiteToColorAndAlphaFilter;

class KPShadowMaker {
 public:
  // Mesh points on the longer displayed side of the layer.
  static constexpr int kLongSideMeshPoints = 17;
  // Fewer points would give no mesh cell; such layers get this many.
  static constexpr int kMinMeshPoints = 2;
  static constexpr int kMaxSilhouetteSide = 1024;
  // The silhouette image holds the layer in its central 80 %.
  static constexpr double kSilhouetteScale = 0.8;

  KPShadowMaker();
  ~KPShadowMaker();
  KPShadowMaker(const KPShadowMaker&) = delete;
  KPShadowMaker& operator=(const KPShadowMaker&) = delete;

  // Encodes the shadow of a layer with shadow parameters into the target on
  // the caller's command buffer (cleared to transparent first); the target
  // then holds, over the whole canvas, the shadow colour with the warped,
  // blurred silhouette as alpha. A layer without shadow parameters or image
  // leaves the target untouched.
  void castShadowOfOnTargetCommandBuffer(const std::shared_ptr<KPLayer>& layer,
                                         const std::shared_ptr<KPMetalImage>& target,
                                         const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  // Mesh points per axis (x, y) for a layer displayed at this size: 17 on the
  // longer side, the shorter side in proportion, rounded and made odd.
  static std::pair<int, int> meshPointsForDisplayedSize(plat::Size displayed);
  // The shadow frame: the placement grown by 1.25 about its centre, so that
  // the silhouette image's central 80 % lies on the layer.
  static oZBlendInfo processBlendInfo(const oZBlendInfo& layerPlacement);
  // The serpentine strip of mesh points (x, y floats) that matches the mesh
  // filter's texture coordinates for the same cell counts.
  static std::vector<float> stripForMesh(const std::vector<float>& mesh, int pointsX, int pointsY);

  int meshSizeX() const { return mMeshSizeX; }
  int meshSizeY() const { return mMeshSizeY; }
  const std::vector<float>& mesh() const { return mMesh; }
  float lastBlurRadius() const { return lastBlurRadius_; }
  plat::Size lastLayerSize() const { return lastLayerSize_; }
  std::shared_ptr<KPLayer> lastLayer() const { return lastLayer_.lock(); }
  // Blurs run since the maker was made.
  int blurPassCount() const { return blurPassCount_; }

 private:
  bool needsPreparation(const std::shared_ptr<KPLayer>& layer) const;
  void initMeshForLayer(const KPLayer& layer, plat::Size canvasSize);
  void prepareInputImage(const KPLayer& layer);
  void initializeVertices();
  void convertPointsToMesh(const KPShadowParams& params);
  void blurSilhouetteIfNeeded(float radius);
  void colorSilhouette(const KPShadowParams& params,
                       const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  int convertMeshToGLPoints();
  void fillAndUpdateFilterParams(int count);
  plat::Size getImageRectForLayer(const KPLayer& layer, plat::Size canvasSize) const;

  std::vector<float> mMesh;
  std::vector<float> mGLMesh;
  std::shared_ptr<KPMetalImage> mInputImageTarget;
  std::shared_ptr<KPMetalImage> mColoringTarget;
  std::unique_ptr<KPLayerProjector> mProjector;
  int mMeshSizeX = 0;
  int mMeshSizeY = 0;
  int mLowResMeshSizeX = 0;
  int mLowResMeshSizeY = 0;
  int mHighResMeshSizeX = 0;
  int mHighResMeshSizeY = 0;
  bool mUseHighResolution = false;
  std::shared_ptr<KPMeshFilter> mMeshFilter;
  int mParamID = 0;
  std::unique_ptr<KPBlurTool> mBlurTool;
  std::shared_ptr<KPMetalImage> mBlurInput;
  std::shared_ptr<KPWhiteToColorAndAlphaFilter> mWhiteToColorAndAlpha;
  std::shared_ptr<KPAlphaToWhiteFilter> mAlphaToWhite;
  float lastBlurRadius_ = 0;
  std::weak_ptr<KPLayer> lastLayer_;
  plat::Size lastLayerSize_;
  int blurPassCount_ = 0;
};
