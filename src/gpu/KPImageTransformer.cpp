/*
 * Places an image on a target by drawing a textured quad through a matrix derived from the blend
 * info. Construction creates the sampler, the pipeline and the buffers; the vertex and uniform
 * buffers are then refilled by each run. A run computes the matrix, writes the quad and the
 * fragment uniforms, and encodes one pass that clears or keeps the target. The options are members
 * read while the run encodes, so they must be set before the call and persist into later ones.
 */
#include "gpu/KPImageTransformer.h"

#include <cstring>
#include <numbers>

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPPlacementMatrix.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

namespace {
float aspectOf(plat::Size size) {
  return static_cast<float>(size.width / size.height);
}
}  // namespace

KPImageTransformer::KPImageTransformer(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {
  initPipeline();
}

KPImageTransformer::~KPImageTransformer() = default;

void KPImageTransformer::initPipeline() {
  if (!context_ || !context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, "ImageTransformer");
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(
      *context_, {"ImageTransformer", "image_transformer_vertex_shader", "image_transformer_fragment_shader"},
      error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  const auto& device = context_->device();
  // Only the texture coordinates are constant. The quad depends on the target's aspect and the
  // uniforms on the placement and options, so these buffers get a size now and contents in each
  // run.
  vertexBuffer_ = device->newBuffer(sizeof(Quad));
  textureBuffer_ = device->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
  fsUniformBuffer_ = device->newBuffer(sizeof(KPImageTransformerUniforms));
}

bool KPImageTransformer::isRightAngle(float angle) {
  constexpr double pi = std::numbers::pi;
  // The comparison is exact, with each right angle narrowed to float first: an angle stored as
  // float(pi / 2) matches, while 1.57 does not and keeps its softened edges. Negative angles do
  // not match either.
  for (double right : {0.0, pi / 2, pi, 3 * pi / 2, 2 * pi})
    if (angle == static_cast<float>(right)) return true;
  return false;
}

KPImageTransformerUniforms KPImageTransformer::fragmentUniformsForTarget(plat::Size targetSize,
                                                                         const oZBlendInfo& info) const {
  KPImageTransformerUniforms uniforms;
  // A 800 x 600 target with scale 0.5 x 0.5 gives a placed size of 400 x 300.
  uniforms.placedSize[0] = static_cast<float>(targetSize.width * info.scale.width);
  uniforms.placedSize[1] = static_cast<float>(targetSize.height * info.scale.height);
  uniforms.placedSizeAgain[0] = uniforms.placedSize[0];
  uniforms.placedSizeAgain[1] = uniforms.placedSize[1];
  uniforms.antiAlias = (isRightAngle(info.angle) || disableAntiAlias_) ? 0 : 1;
  uniforms.removeAlphaChannel = removeAlphaChannel_ ? 1 : 0;
  uniforms.useLuminanceAsAlpha = useLuminanceAsAlpha_ ? 1 : 0;
  uniforms.invertAlpha = invertAlpha_ ? 1 : 0;
  // With contrast and brightness left at 0 the shader receives 0 and -0.5.
  uniforms.contrast = contrast_ * 10;
  uniforms.brightness = brightness_ - 0.5f;
  return uniforms;
}

oZMatrix4x4 KPImageTransformer::computeTransformMatrixOnTargetForBlendInfo(
    const std::shared_ptr<KPMetalImage>& target, const oZBlendInfo& info) const {
  // A null target is treated as square.
  const float ta = target ? aspectOf(target->size()) : 1.0f;
  // The quad already spans the target's aspect upright, so only the placed
  // scale remains. A positive angle turns clockwise on screen, as the
  // compositor turns the layer.
  return kpplacement::placementMatrix(ta, info, {info.angle, info.scale.width, info.scale.height});
}

void KPImageTransformer::convertToGLMatrixToMat(const std::array<double, 16>& matrix, float* out) {
  kpplacement::convertToGLMatrix(matrix, out);
}

void KPImageTransformer::transformImageWithInfoOnTarget(const std::shared_ptr<KPMetalImage>& image,
                                                        const oZBlendInfo& info,
                                                        const std::shared_ptr<KPMetalImage>& target) {
  if (!context_ || !target || !target->texture()) return;
  kppass::runOnOwnCommandBuffer(
      *context_, {"MTLFlt: ImageTransformer", inFlightSemaphore_, nullptr, nullptr, false},
      [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
        // Leaving here or on the next line happens before the render pass exists, so the target is
        // not even cleared.
        if (!kppass::pipelineBuilt(pipeline_ != nullptr, "KPImageTransformer")) return;
        if (!image || !image->texture()) return;
        transform_ = computeTransformMatrixOnTargetForBlendInfo(target, info).convertToMetal();
        const float ta = aspectOf(target->size());
        // The quad spans -ta..ta by -1..1, so turning it does not distort the image: a 1920 x 1080
        // target gives x from about -1.78 to 1.78. The matrix has to bring x back into clip range.
        const Quad quad{-ta, -1, ta, -1, -ta, 1, ta, 1};
        // Every run overwrites the same two buffers, so the previous run must have finished
        // reading them on the GPU. The semaphore of one passed above provides for that; allowing
        // more runs in flight would need separate buffers for each.
        std::memcpy(vertexBuffer_->contents(), quad.data(), sizeof(quad));
        const auto uniforms = fragmentUniformsForTarget(target->size(), info);
        std::memcpy(fsUniformBuffer_->contents(), &uniforms, sizeof(uniforms));
        RenderPassDescriptor pass;
        pass.colorAttachment.texture = target->texture();
        // Clear fills the whole target, including what the quad does not cover, with clearColor_,
        // by default white at zero alpha. Load keeps the earlier pixels there.
        pass.colorAttachment.loadAction = disableClearScreen_ ? LoadAction::Load : LoadAction::Clear;
        pass.colorAttachment.clearColor = {clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]};
        auto encoder = commandBuffer->renderCommandEncoder(pass);
        if (!encoder) return;
        encoder->setRenderPipelineState(pipeline_);
        encoder->setVertexBuffer(vertexBuffer_, 0, 0);
        encoder->setVertexBuffer(textureBuffer_, 0, 1);
        // Buffer indices 0, 1 and 2 carry positions, texture coordinates and matrix, and must
        // agree with the vertex shader's bindings.
        encoder->setVertexBytes(transform_.data(), sizeof(transform_), 2);
        encoder->setFragmentBuffer(fsUniformBuffer_, 0, 0);
        encoder->setFragmentTexture(image->texture(), 0);
        encoder->setFragmentSamplerState(sampler_, 0);
        encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
        encoder->endEncoding();
      });
}
