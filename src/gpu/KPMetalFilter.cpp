/*
 * Runs one named compute kernel over a texture. The constructor looks up the function and builds
 * its pipeline once; each run then binds the textures, lets updateUniforms() add a subclass's
 * arguments, dispatches and commits. A failed lookup or build is logged and leaves the pipeline
 * null, which a run checks before it asks for a command buffer.
 */
#include "gpu/KPMetalFilter.h"

#include <cmath>

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderLibrary.h"

using namespace plat::gpu;

namespace {
constexpr uint32_t kGroupSide = 8;

// Rounds up so that a partial group still covers the last pixels: 17 pixels give 17 / 8 = 2.125,
// so 3 groups spanning 24. The kernel therefore also runs at positions past the edge when a side
// is no multiple of 8.
uint32_t groupCount(uint32_t pixels) {
  return static_cast<uint32_t>(std::ceil(static_cast<float>(pixels) / static_cast<float>(kGroupSide)));
}
}  // namespace

KPMetalFilter::KPMetalFilter(const std::string& kernelName, std::shared_ptr<KPMetalContext> context)
    : metalContext_(std::move(context)), label_(kernelName) {
  if (!metalContext_ || !metalContext_->device()) return;
  std::string error;
  auto function = metalContext_->library()->makeFunction(kernelName);
  if (!function) error = "no kernel function " + kernelName;
  if (function) computePipeline_ = metalContext_->device()->newComputePipelineState(function, error);
  if (!computePipeline_) plat::logError("Unexpected error : {}", error);
}

void KPMetalFilter::updateUniforms(ComputeCommandEncoder&) {}

void KPMetalFilter::filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                        const std::shared_ptr<KPMetalImage>& target) {
  filterTextureOnTarget(source ? source->texture() : nullptr, target ? target->texture() : nullptr);
}

void KPMetalFilter::filterTextureOnTarget(const std::shared_ptr<Texture>& source,
                                          const std::shared_ptr<Texture>& target) {
  if (!target || !metalContext_) return;
  if (!kppass::pipelineBuilt(computePipeline_ != nullptr, label_)) return;
  auto commandBuffer = metalContext_->newCommandBuffer();
  if (!commandBuffer) return;
  auto encoder = commandBuffer->computeCommandEncoder();
  if (!encoder) return;
  const auto& grid = source ? source : target;
  encoder->setComputePipelineState(computePipeline_);
  if (source) encoder->setTexture(source, 0);
  encoder->setTexture(target, 1);
  // Must stay between the pipeline setup and the dispatch, because a dispatch uses the arguments
  // bound up to that point.
  updateUniforms(*encoder);
  encoder->dispatchThreadgroups({groupCount(grid->width()), groupCount(grid->height()), 1},
                                {kGroupSide, kGroupSide, 1});
  encoder->endEncoding();
  commandBuffer->commit();
}
