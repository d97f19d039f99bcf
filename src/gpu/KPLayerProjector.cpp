/*
 * Draws an image through a quad into a cleared target, with placement and opacity passed as
 * uniforms. The four entry points end in one encoding method: the layer forms pass on the layer's
 * image, and the forms without a command buffer wrap the encoding in one of their own. Every run
 * rewrites the same vertex and uniform buffers, so their contents must stay untouched until the
 * GPU has read them. The semaphore sees to that between own-buffer runs; a caller who supplies the
 * command buffer has to keep runs apart.
 */
#include "gpu/KPLayerProjector.h"

#include <cstring>

#include "document/KPLayer.h"
#include "gpu/KPFilterProjectorUniforms.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

KPLayerProjector::KPLayerProjector(uint32_t writeMask, std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {
  // Without a device every GPU member stays null, and the pipeline test at the start of encoding
  // then ends each run.
  if (!context_ || !context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, "LayerProjector");
  std::string error;
  // The pipeline is built for RGBA8Unorm, so targets must have that pixel format. The function
  // names are lookup keys and have to match the shader library letter for letter.
  pipeline_ =
      kppass::makeRenderPipeline(*context_,
                                 {"LayerProjector", "layer_projector_vertex_shader",
                                  "layer_pojector_fragment_shader", PixelFormat::RGBA8Unorm, writeMask},
                                 error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  const auto& device = context_->device();
  // The texture coordinates are filled once here and stay constant; the other three buffers are
  // only given their size and get their contents on each run.
  vertexBuffer_ = device->newBuffer(sizeof(Quad));
  textureBuffer_ = device->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
  vsUniformBuffer_ = device->newBuffer(sizeof(KPProjectorVertexUniforms));
  fsUniformBuffer_ = device->newBuffer(sizeof(float));
}

KPLayerProjector::~KPLayerProjector() = default;

void KPLayerProjector::projctImageWithBlendInfoBaseAspectAndVerticesOnTarget(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, float baseAspect,
    const Quad& vertices, const std::shared_ptr<KPMetalImage>& target) {
  if (!context_) return;
  // The lambda captures the arguments by reference, so it has to be called before this method
  // returns.
  kppass::runOnOwnCommandBuffer(*context_,
                                {"blenderCommandBuff", inFlightSemaphore_, nullptr, nullptr, false},
                                [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
                                  projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
                                      image, blendInfo, baseAspect, vertices, target, commandBuffer);
                                });
}

void KPLayerProjector::projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, float baseAspect,
    const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // This test must precede the memcpy calls, because without a device the buffers are null as
  // well.
  if (!kppass::pipelineBuilt(pipeline_ != nullptr, "KPLayerProjector")) return;
  if (!commandBuffer || !image || !image->texture() || !target || !target->texture()) return;
  std::memcpy(vertexBuffer_->contents(), vertices.data(), sizeof(vertices));
  KPProjectorVertexUniforms uniforms;
  // With baseAspect 1.5 and a scale of 0.5 x 0.25 the aspect is 3 and the inverse scales are 2 and
  // 4. Neither scale may be zero, since both are divisors.
  uniforms.aspect = static_cast<float>(baseAspect * blendInfo.scale.width / blendInfo.scale.height);
  uniforms.angle = -blendInfo.angle;
  // An offset of 0.25 with scale 0.5 gives a shift of -0.25. Scale 1 with offset 0 gives shift 0,
  // so an unplaced image stays where it is.
  uniforms.shift[0] = static_cast<float>(blendInfo.offset.x + blendInfo.scale.width - 1);
  uniforms.shift[1] = static_cast<float>(blendInfo.offset.y + blendInfo.scale.height - 1);
  uniforms.inverseScale[0] = static_cast<float>(1 / blendInfo.scale.width);
  uniforms.inverseScale[1] = static_cast<float>(1 / blendInfo.scale.height);
  std::memcpy(vsUniformBuffer_->contents(), &uniforms, sizeof(uniforms));
  // The raw bytes are copied without conversion, so alpha has to remain a float.
  std::memcpy(fsUniformBuffer_->contents(), &blendInfo.alpha, sizeof(float));

  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  // Clearing covers the whole target, not just the quad, so earlier content is lost and the source
  // image must not be the target itself.
  pass.colorAttachment.loadAction = LoadAction::Clear;
  pass.colorAttachment.clearColor = {0, 0, 0, 0};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("LayerProjCE");
  encoder->setRenderPipelineState(pipeline_);
  // Vertex slots 0, 1 and 2 carry corners, texture coordinates and uniforms; the order must match
  // the vertex shader's.
  encoder->setVertexBuffer(vertexBuffer_, 0, 0);
  encoder->setVertexBuffer(textureBuffer_, 0, 1);
  encoder->setVertexBuffer(vsUniformBuffer_, 0, 2);
  encoder->setFragmentBuffer(fsUniformBuffer_, 0, 0);
  encoder->setFragmentTexture(image->texture(), 0);
  encoder->setFragmentSamplerState(sampler_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  // The encoder must be ended before the command buffer is committed or given another encoder.
  encoder->endEncoding();
}

void KPLayerProjector::projctLayerWithBlendInfoBaseAspectAndVerticesOnTarget(
    const std::shared_ptr<KPLayer>& layer, const oZBlendInfo& blendInfo, float baseAspect,
    const Quad& vertices, const std::shared_ptr<KPMetalImage>& target) {
  // Checked before any command buffer is made, so a null layer or one without an image costs no
  // GPU work.
  if (!layer || !layer->image()) return;
  projctImageWithBlendInfoBaseAspectAndVerticesOnTarget(layer->image(), blendInfo, baseAspect, vertices,
                                                        target);
}

void KPLayerProjector::projctLayerWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(
    const std::shared_ptr<KPLayer>& layer, const oZBlendInfo& blendInfo, float baseAspect,
    const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!layer || !layer->image()) return;
  projctImageWithBlendInfoBaseAspectAndVerticesOnTargetCommandBuffer(layer->image(), blendInfo, baseAspect,
                                                                     vertices, target, commandBuffer);
}
