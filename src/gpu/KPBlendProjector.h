#pragma once

// Blends one placed layer image onto a bottom image into a target: placed by
// its blend info, faded by its opacity, cut by a mask (positive or negative),
// optionally adjusted, combined in its blend mode with the normal blend or,
// for merging and flattening, the merge blend. The bottom and the target may
// be the same image. One program per blend mode, generated from a template
// and compiled on the first draw in that mode; all are dropped when the merge
// choice or the adjustment kind changes. A mode whose program does not build
// encodes nothing (logged). Inputs on the target's pixel grid are read
// through a nearest sampler instead of the linear one.

#include <array>
#include <cstdint>
#include <memory>

#include "document/oZBlendInfo.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPChannelTable;
class KPLayerAdjust;
class KPMetalImage;

namespace plat {
class Semaphore;
}
// Vertex buffer 2: the placement of the multi-layer blender's entries.
struct BlendProjectorVSBuffer {
  float aspect;
  float angle;
  float offset[2];
  float scale[2];
};
static_assert(sizeof(BlendProjectorVSBuffer) == 24);

// Fragment buffer 0.
struct BlendProjectorFSBuffer {
  float alphaTop;
  int32_t blendMode;
  float isEmptyBottomLayer;
  float isNegativeMask;
  float imageCenter[2];
  float imageScale[2];
  float adjustParams[10];
};
static_assert(sizeof(BlendProjectorFSBuffer) == 72);
static_assert(offsetof(BlendProjectorFSBuffer, imageCenter) == 16);
static_assert(offsetof(BlendProjectorFSBuffer, adjustParams) == 32);

class KPBlendProjector {
 public:
  using Quad = std::array<float, 8>;
  static constexpr Quad kFullTargetCorners{-1, -1, 1, -1, -1, 1, 1, 1};

  explicit KPBlendProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPBlendProjector();
  KPBlendProjector(const KPBlendProjector&) = delete;
  KPBlendProjector& operator=(const KPBlendProjector&) = delete;

  // Centre and scale: the canvas quad's centre and size on the bottom image,
  // in its texture fractions; (0.5, 0.5) and (1, 1) in canvas space. A null
  // mask is no mask: every pixel passes, as through an all-white mask of
  // either sign, and the program reads none.
  void
  projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
      const oZBlendInfo& blendInfo, const std::shared_ptr<KPLayerAdjust>& layerAdjust,
      const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect, plat::Point centerPoint,
      plat::Size scale, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void
  projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
      const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
      const oZBlendInfo& blendInfo, const std::shared_ptr<KPLayerAdjust>& layerAdjust,
      const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect, plat::Point centerPoint,
      plat::Size scale, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target);

  // The inputs that lie on the target's pixel grid (KPPixelGrid): the draw
  // reads them through a nearest sampler, which gives the same bytes as a
  // filtered sample at the pixel centres, for less work. With
  // kChannelTable a per-channel adjustment over a bottom of whole 8-bit
  // levels fetches its answers from a KPChannelTable refilled before the
  // draw: the floats its own function gives, for one fetch per channel.
  // kUnmasked: the draw has no mask (its program reads none). Only these two
  // change the program; the grid bits choose samplers.
  enum OnPixels : unsigned {
    kTopOnPixels = 1,
    kBottomOnPixels = 2,
    kMaskOnPixels = 4,
    kChannelTable = 8,
    kUnmasked = 16,
    kOnPixelsKinds = 32
  };

  // Drops the programs when the merge choice or the adjustment kind changed.
  void initPipelines(const std::shared_ptr<KPLayerAdjust>& layerAdjust);
  // The program text for one mode (header included).
  std::string programForBlendMode(int32_t mode, const std::shared_ptr<KPLayerAdjust>& layerAdjust,
                                  unsigned onPixels = 0) const;

  bool drawInverted() const { return drawInverted_; }
  void setDrawInverted(bool value) { drawInverted_ = value; }
  bool clearBeforeBlend() const { return clearBeforeBlend_; }
  void setClearBeforeBlend(bool value) { clearBeforeBlend_ = value; }
  bool useForMerge() const { return useForMerge_; }
  void setUseForMerge(bool value) { useForMerge_ = value; }
  bool useSpecialBlender() const { return useSpecialBlender_; }
  void setUseSpecialBlender(bool value) { useSpecialBlender_ = value; }
  bool pipelinesIntitialized() const { return pipelinesIntitialized_; }
  bool compiledForMerge() const { return compiledForMerge_; }
  uint64_t lastLayerAdjustType() const { return lastLayerAdjustType_; }
  // How many programs were compiled so far.
  int compileCount() const { return compileCount_; }

 private:
  std::shared_ptr<plat::gpu::RenderPipelineState> pipelineForMode(
      int32_t mode, const std::shared_ptr<KPLayerAdjust>& layerAdjust, unsigned onPixels);

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState_;
  std::shared_ptr<plat::gpu::SamplerState> mNearestSampleState_;
  // By mode, then by the inputs on the pixel grid.
  template <typename T>
  using ByModeAndFetch = std::array<std::array<T, kOnPixelsKinds>, KPBlendFunctionLibrary::kModeCount>;
  ByModeAndFetch<std::shared_ptr<plat::gpu::RenderPipelineState>> mPipelineState_{};
  ByModeAndFetch<bool> attempted_{};
  std::shared_ptr<plat::gpu::Buffer> mTextureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mInvertedTextureBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  std::unique_ptr<KPChannelTable> channelTable_;
  bool drawInverted_ = false;
  bool clearBeforeBlend_ = false;
  bool useForMerge_ = false;
  bool useSpecialBlender_ = false;
  bool pipelinesIntitialized_ = false;
  bool compiledForMerge_ = false;
  uint64_t lastLayerAdjustType_ = 0;
  int compileCount_ = 0;
};
