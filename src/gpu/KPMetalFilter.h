#pragma once

// Base of the per-pixel compute passes: a named kernel dispatched over the
// source (or, without one, the target) in 8 x 8 threadgroups. The source is
// texture 0, the target texture 1 (it needs shader-write usage). A run commits
// its own command buffer and never waits; order with other work comes from
// the one queue.

#include <memory>
#include <string>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipelineState.h"
#include "platform/gpu/Texture.h"

class KPMetalImage;

class KPMetalFilter {
 public:
  KPMetalFilter(const std::string& kernelName, std::shared_ptr<KPMetalContext> context);
  virtual ~KPMetalFilter() = default;
  KPMetalFilter(const KPMetalFilter&) = delete;
  KPMetalFilter& operator=(const KPMetalFilter&) = delete;

  void filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                           const std::shared_ptr<KPMetalImage>& target);
  void filterTextureOnTarget(const std::shared_ptr<plat::gpu::Texture>& source,
                             const std::shared_ptr<plat::gpu::Texture>& target);
  bool hasPipeline() const { return computePipeline_ != nullptr; }

 protected:
  virtual void updateUniforms(plat::gpu::ComputeCommandEncoder& encoder);

 private:
  std::shared_ptr<KPMetalContext> metalContext_;
  std::shared_ptr<plat::gpu::ComputePipelineState> computePipeline_;
  std::string label_;
};
