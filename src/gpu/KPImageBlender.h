#pragma once

// Blends one image onto another over the whole target in one of the 18 blend
// modes at the blend info's alpha (its placement is not used). The 18
// pipelines come from the default library, built once. The form taking a
// command buffer only encodes; the other keeps one run in flight and commits
// without waiting. A mode outside 0..17, or a mode whose pipeline could not be
// built, encodes nothing.

#include <array>
#include <cstdint>
#include <memory>

#include "document/oZBlendInfo.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"

class KPMetalImage;

namespace plat {
class Semaphore;
}
// Fragment buffer 0 of the blender's functions.
struct KPImageBlenderUniforms {
  float alpha = 1;
  int32_t blendMode = 0;
  // 1 when the base is treated as transparent black.
  float clearBeforeBlend = 0;
};
static_assert(sizeof(KPImageBlenderUniforms) == 12);

class KPImageBlender {
 public:
  struct ScissorRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
  };

  explicit KPImageBlender(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPImageBlender();
  KPImageBlender(const KPImageBlender&) = delete;
  KPImageBlender& operator=(const KPImageBlender&) = delete;

  void blendImageOnImageWithInfoOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& blendImage, const std::shared_ptr<KPMetalImage>& baseImage,
      const oZBlendInfo& info, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);
  void blendImageOnImageWithInfoOnTarget(const std::shared_ptr<KPMetalImage>& blendImage,
                                         const std::shared_ptr<KPMetalImage>& baseImage,
                                         const oZBlendInfo& info,
                                         const std::shared_ptr<KPMetalImage>& target);
  // The base is the target itself (read as it was before the draw).
  void blendImageWithInfoOnTarget(const std::shared_ptr<KPMetalImage>& blendImage, const oZBlendInfo& info,
                                  const std::shared_ptr<KPMetalImage>& target);
  void blendImageWithInfoOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& blendImage, const oZBlendInfo& info,
      const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer);

  void enableScissorRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void disableScissorRect() { activateScissorRect_ = false; }
  bool activateScissorRect() const { return activateScissorRect_; }
  const ScissorRect& scissorRect() const { return scissorRect_; }

  bool drawInverted() const { return drawInverted_; }
  void setDrawInverted(bool value) { drawInverted_ = value; }
  bool clearBeforeBlend() const { return clearBeforeBlend_; }
  void setClearBeforeBlend(bool value) { clearBeforeBlend_ = value; }

  bool hasPipelineForMode(int32_t mode) const;
  // The label of the pipeline a run in that mode uses ("" without one).
  std::string pipelineFragmentFunction(int32_t mode) const;

 private:
  void initPipelines();

  std::shared_ptr<KPMetalContext> context_;
  std::shared_ptr<plat::gpu::SamplerState> mSampleState_;
  std::array<std::shared_ptr<plat::gpu::RenderPipelineState>, KPBlendFunctionLibrary::kModeCount>
      mPipelineState_{};
  std::shared_ptr<plat::gpu::Buffer> mVertexBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mTextureBuffer_;
  std::shared_ptr<plat::gpu::Buffer> mInvertedTextureBuffer_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
  bool drawInverted_ = false;
  bool clearBeforeBlend_ = false;
  bool activateScissorRect_ = false;
  ScissorRect scissorRect_;
};
