/*
 * Runs a single fragment shader over a source texture and writes chosen channels of a target.
 * Construction builds the sampler, the filter's pipeline and a second pipeline for copying back,
 * both with the same write mask. Image calls unwrap to textures, own-buffer calls supply a command
 * buffer, and both meet in filterTextureOnTargetCommandBuffer(). That method lets the subclass
 * encode its preparatory work first, then draws straight to the target, or through a scratch
 * texture when source and target are the same. Subclasses shape the main draw through the vertex
 * and uniform hooks.
 */
#include "gpu/KPImageFilter.h"

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"

using namespace plat::gpu;

namespace {
const std::string kLabelPrefix = "MTLFlt: ";
}

KPImageFilter::KPImageFilter(int channels, const std::shared_ptr<KPMetalContext>&) : name_("DFFLT") {
  initializeForFragmentShaderNameChannels("default_filter_fragment_shader", channels);
}

KPImageFilter::KPImageFilter(const std::string& fragmentShader, const std::string& name, int channels)
    : name_(name) {
  initializeForFragmentShaderNameChannels(fragmentShader, channels);
}

// name_ must be set before this runs, because the labels are built from it; both constructors do
// so in their initializer lists.
void KPImageFilter::initializeForFragmentShaderNameChannels(const std::string& fragmentShader, int channels) {
  metalContext_ = KPMetalContext::defaultContext();
  if (!metalContext_->device()) return;
  sampleState_ = kppass::makeLinearClampSampler(*metalContext_, kLabelPrefix + name_);
  const uint32_t writeMask = colorWriteMask(channels);
  std::string error;
  renderPipeline_ = kppass::makeRenderPipeline(*metalContext_,
                                               {kLabelPrefix + name_, "filter_basic_vertex_shader",
                                                fragmentShader, PixelFormat::RGBA8Unorm, writeMask},
                                               error);
  // Stopping here leaves copyBackPipeline_ null as well, and hasPipeline() reports false.
  if (!renderPipeline_) {
    plat::logError("Unexpected error : {}", error);
    return;
  }
  // Uses the filter's own write mask, so the copy touches just the channels the filter wrote. If
  // only this pipeline fails, runs with distinct source and target still work.
  copyBackPipeline_ =
      kppass::makeRenderPipeline(*metalContext_,
                                 {kLabelPrefix + name_ + " copy back", "filter_basic_vertex_shader",
                                  "default_filter_fragment_shader", PixelFormat::RGBA8Unorm, writeMask},
                                 error);
  if (!copyBackPipeline_) plat::logError("Unexpected error : {}", error);
}

uint32_t KPImageFilter::colorWriteMask(int channels) {
  // Translates bit by bit because the two masks run in opposite order: channels 3 (red 1 + green
  // 2) becomes 12 (red 8 + green 4). Bits above 8 are ignored, and 0 writes no channel.
  return ((channels & 1) ? ColorWriteMask::Red : 0u) | ((channels & 2) ? ColorWriteMask::Green : 0u) |
         ((channels & 4) ? ColorWriteMask::Blue : 0u) | ((channels & 8) ? ColorWriteMask::Alpha : 0u);
}

std::optional<double> KPImageFilter::filterValueForKey(const std::string& key) const {
  auto found = params_.find(key);
  // An empty result tells a parameter that was never set from one set to 0; param() folds the two
  // together.
  if (found == params_.end()) return std::nullopt;
  return found->second;
}

void KPImageFilter::setupAdditionalCommandEncodersInputTexture(const std::shared_ptr<CommandBuffer>&,
                                                               const std::shared_ptr<Texture>&) {}

void KPImageFilter::updateVertices(Quad&) {}

void KPImageFilter::updateUniformsInputTexture(RenderCommandEncoder&, const std::shared_ptr<Texture>&) {}

void KPImageFilter::filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                        const std::shared_ptr<KPMetalImage>& target) {
  filterTextureOnTarget(source ? source->texture() : nullptr, target ? target->texture() : nullptr);
}

void KPImageFilter::filterImageOnTargetCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                                                     const std::shared_ptr<KPMetalImage>& target,
                                                     const std::shared_ptr<CommandBuffer>& commandBuffer) {
  filterTextureOnTargetCommandBuffer(source ? source->texture() : nullptr,
                                     target ? target->texture() : nullptr, commandBuffer);
}

void KPImageFilter::filterTextureOnTarget(const std::shared_ptr<Texture>& source,
                                          const std::shared_ptr<Texture>& target) {
  // weak_from_this().lock() gives the run a reference that keeps the filter alive. For a filter
  // not owned by a shared_ptr it yields null, where shared_from_this() would throw.
  kppass::runOnOwnCommandBuffer(
      *metalContext_,
      {kLabelPrefix + name_, inFlightSemaphore_, weak_from_this().lock(), nullptr, waitForCompletion_},
      [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
        filterTextureOnTargetCommandBuffer(source, target, commandBuffer);
      });
}

void KPImageFilter::filterTextureOnTargetCommandBuffer(const std::shared_ptr<Texture>& source,
                                                       const std::shared_ptr<Texture>& target,
                                                       const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!commandBuffer || !target) return;
  // Encoded ahead of the draw so that the draw can read its results. A null source is not filtered
  // out above, so overrides can receive one.
  setupAdditionalCommandEncodersInputTexture(commandBuffer, source);
  // The scratch detour is needed only when a working pipeline would read the texture it is
  // writing.
  if (!renderPipeline_ || source != target) {
    encodeDraw(renderPipeline_, source, target, commandBuffer, true);
    return;
  }
  auto scratch = scratchLike(target);
  if (!scratch || !kppass::pipelineBuilt(copyBackPipeline_ != nullptr, name_ + " copy back")) return;
  encodeDraw(renderPipeline_, source, scratch, commandBuffer, true);
  // Channels outside the mask hold no filter result in the scratch, and the shared mask keeps them
  // from reaching the target. Hooks are off, since moved vertices or uniforms must not be applied
  // a second time.
  encodeDraw(copyBackPipeline_, scratch, target, commandBuffer, false);
}

std::shared_ptr<Texture> KPImageFilter::scratchLike(const std::shared_ptr<Texture>& target) {
  // One scratch texture is kept and replaced only when the target's width or height changes. A
  // failed allocation stores null, so the next call tries again.
  if (scratch_ && scratch_->width() == target->width() && scratch_->height() == target->height())
    return scratch_;
  TextureDescriptor descriptor;
  descriptor.width = target->width();
  descriptor.height = target->height();
  descriptor.label = kLabelPrefix + name_ + " scratch";
  scratch_ = metalContext_->device()->newTexture(descriptor);
  return scratch_;
}

void KPImageFilter::encodeDraw(const std::shared_ptr<RenderPipelineState>& pipeline,
                               const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& target,
                               const std::shared_ptr<CommandBuffer>& commandBuffer, bool withHooks) {
  Quad vertices = KPMTLFilter::kQuadPositions;
  if (withHooks) updateVertices(vertices);
  kppass::QuadDraw draw{
      name_, pipeline, source, sampleState_, vertices, KPMTLFilter::kInvertedTextureCoordinates, {}};
  // The lambda holds source by reference, which is valid because draw does not outlive this
  // function.
  if (withHooks)
    draw.setUniforms = [this, &source](RenderCommandEncoder& encoder) {
      updateUniformsInputTexture(encoder, source);
    };
  kppass::encodeQuadDraw(*commandBuffer, target, draw);
}
