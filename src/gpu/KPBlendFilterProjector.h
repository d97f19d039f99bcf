#pragma once

// Blends one layer onto a bottom image through the layer's saved colour
// filter (grey, hue, saturation, a lookup table and a blurred copy of its
// colour), always with the merge blend. The program is composed for the blend
// mode and the operations in use and rebuilt only when they change; the table
// only when its values change; the blur only when its radius changes. A
// program that does not build encodes nothing (logged). Without a filter
// (none installed for the layer) the layer is blended unfiltered.

#include <array>
#include <memory>

#include "document/oZBlendInfo.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"
#include "platform/graphics/Geometry.h"

class KPActiveFilter;
class KPFilterBlur;
class KPFilterLookupTable;
class KPLayer;
class KPMetalImage;

namespace plat {
class Semaphore;
}
struct BlendFilterProjectorFSBuffer {
  float alphaTop;
  int32_t blendMode;
  float isEmptyBottomLayer;
  float isNegativeMask;
  float imageCenter[2];
  float imageScale[2];
  float effectStrength;
  float saturationTop;
  float hueTop;
};
static_assert(sizeof(BlendFilterProjectorFSBuffer) == 44);
static_assert(offsetof(BlendFilterProjectorFSBuffer, imageCenter) == 16);
static_assert(offsetof(BlendFilterProjectorFSBuffer, effectStrength) == 32);

class KPBlendFilterProjector {
 public:
  using Quad = std::array<float, 8>;

  explicit KPBlendFilterProjector(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPBlendFilterProjector();
  KPBlendFilterProjector(const KPBlendFilterProjector&) = delete;
  KPBlendFilterProjector& operator=(const KPBlendFilterProjector&) = delete;

  // How often a layer's attributes were copied into a filter.
  int attributeReads() const { return attributeReads_; }

  // The layer's edited image with its own blend info and its own filter (the
  // blend-info argument is not used). The filter is read from the layer's
  // attributes when the layer or their revision differs from the last call;
  // its table and blur are kept while the layer and edit sequence stay and
  // their values do not change. Nothing is drawn without a layer.
  void
  projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
      const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<KPMetalImage>& onImage,
      const oZBlendInfo& blendInfo, const std::shared_ptr<KPMetalImage>& mask, bool negative,
      float baseAspect, plat::Point centerPoint, plat::Size scale, const Quad& vertices,
      const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
      const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<KPMetalImage>& onImage,
      const oZBlendInfo& blendInfo, const std::shared_ptr<KPMetalImage>& mask, bool negative,
      float baseAspect, plat::Point centerPoint, plat::Size scale, const Quad& vertices,
      const std::shared_ptr<KPMetalImage>& target);
  void
  projectImageOnImageWithFilterWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
      const std::shared_ptr<KPActiveFilter>& filter, const oZBlendInfo& blendInfo,
      const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect, plat::Point centerPoint,
      plat::Size scale, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  void reset();
  // The program text for the current mode and operations.
  std::string composeShaderProgram() const;

  bool drawInverted() const { return drawInverted_; }
  void setDrawInverted(bool value) { drawInverted_ = value; }
  bool maskAlpha() const { return maskAlpha_; }
  void setMaskAlpha(bool value) { maskAlpha_ = value; }
  bool clearBeforeBlend() const { return clearBeforeBlend_; }
  void setClearBeforeBlend(bool value) { clearBeforeBlend_ = value; }
  const kpcompositor::FilterOperations& compiledOperations() const { return operations_; }
  int compileCount() const { return compileCount_; }
  const KPFilterLookupTable& lookupTable() const { return *lookupTable_; }

 private:
  void encode(const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
              const oZBlendInfo& blendInfo, const std::shared_ptr<KPMetalImage>& mask, bool negative,
              float baseAspect, plat::Point centerPoint, plat::Size scale, const Quad& vertices,
              const std::shared_ptr<KPMetalImage>& target,
              const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  bool initPipeline();

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState_;
  std::shared_ptr<plat::gpu::RenderPipelineState> mPipelineState_;
  std::shared_ptr<plat::gpu::Buffer> mTextureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mInvertedTextureBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  int mCompiledWithBlendMode_ = -1;
  kpcompositor::FilterOperations operations_;
  std::unique_ptr<KPFilterLookupTable> lookupTable_;
  std::shared_ptr<KPActiveFilter> mCurrentFilter_;
  // Weak, compared by owner: a layer made after the last one was freed is
  // never taken for it, whatever its address.
  std::weak_ptr<const KPLayer> mLastLayer_;
  int mLastEditSequence_ = -1;
  // The attributes revision mCurrentFilter_ was made from.
  uint64_t mLastAttributesRevision_ = 0;
  bool mFiltersRead_ = false;
  int attributeReads_ = 0;
  std::unique_ptr<KPFilterBlur> blur_;
  bool drawInverted_ = false;
  bool maskAlpha_ = false;
  bool clearBeforeBlend_ = false;
  int compileCount_ = 0;
};
