/*
 * Draws a quad over a whole target image, coloured by a fragment shader from a mode and a colour's
 * HSL values. setup() makes the pipeline, sampler and buffers once. encode() writes the uniforms
 * and adds a pass to a command buffer that its caller must commit, while render() does the whole
 * round with a command buffer of its own.
 */
#include "uikit/KPColorPaletteRenderer.h"

#include <cstring>

#include "core/oZColorFunctions.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

namespace {

// Top-left, top-right, bottom-left, bottom-right, drawn as a strip.
constexpr std::array<float, 8> kPositions{-1, 1, 1, 1, -1, -1, 1, -1};
// v = 0 at the top of the target.
constexpr std::array<float, 8> kTextureCoordinates{0, 0, 1, 0, 0, 1, 1, 1};
constexpr const char* kLabel = "PaletteRenderer";

PaletteRendererFSBuffer uniformsFor(const plat::graphics::Color& color, int mode) {
  oZRGBAColor bytes;
  oZRGBAFromColor(bytes, color);
  oZHSLColor hsl;
  oZRGBToHSL(bytes, hsl);
  PaletteRendererFSBuffer uniforms;
  uniforms.option = mode;
  // The fourth component is fixed at 0; the colour's alpha is not passed on.
  uniforms.orginalHSI = {hsl.h, hsl.s, hsl.l, 0};
  return uniforms;
}

}  // namespace

KPColorPaletteRenderer::KPColorPaletteRenderer(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {
  setup();
}

KPColorPaletteRenderer::~KPColorPaletteRenderer() = default;

void KPColorPaletteRenderer::setup() {
  if (!context_) {
    plat::logError("KPColorPaletteRenderer: no GPU context; the picker's images stay empty");
    return;
  }
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(
      *context_, {kLabel, "palette_renderer_vertex_shader", "palette_renderer_fragment_shader"}, error);
  // A missing pipeline does not stop the setup; encode() checks for it and draws nothing.
  if (!pipeline_) {
    plat::logError("KPColorPaletteRenderer: no pipeline ({}); the picker's images stay empty", error);
  }
  if (!context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, kLabel);
  vertexBuffer_ = context_->device()->newBuffer(kPositions.data(), sizeof(kPositions));
  invertedTextureBuffer_ =
      context_->device()->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
  fsUniformBuffer_ = context_->device()->newBuffer(sizeof(PaletteRendererFSBuffer));
}

void KPColorPaletteRenderer::encode(const std::shared_ptr<KPMetalImage>& image,
                                    const plat::graphics::Color& color, int mode,
                                    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  const PaletteRendererFSBuffer uniforms = uniformsFor(color, mode);
  // Written before the checks below, so the uniforms follow the last call even when nothing is
  // drawn, as when render() passes a null command buffer. One buffer serves every pass and the GPU
  // reads it when a pass runs, so an earlier pass must finish before the next encode() overwrites
  // its values.
  if (fsUniformBuffer_) std::memcpy(fsUniformBuffer_->contents(), &uniforms, sizeof(uniforms));
  if (!commandBuffer || !pipeline_) return;
  if (mode < 0 || mode >= kModeCount) {
    plat::logError("KPColorPaletteRenderer: mode {} is none of 0..{}; nothing drawn", mode, kModeCount - 1);
    return;
  }
  if (!image || !image->texture()) {
    plat::logError("KPColorPaletteRenderer: render into an image without a texture; nothing drawn");
    return;
  }
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = image->texture();
  // Load keeps what the image already holds; Clear starts from clearColor_.
  pass.colorAttachment.loadAction = disableClearScreen_ ? LoadAction::Load : LoadAction::Clear;
  pass.colorAttachment.clearColor = {clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel(kLabel);
  encoder->setRenderPipelineState(pipeline_);
  encoder->setVertexBuffer(vertexBuffer_, 0, 0);
  encoder->setVertexBuffer(invertedTextureBuffer_, 0, 1);
  encoder->setFragmentSamplerState(sampler_, 0);
  encoder->setFragmentBuffer(fsUniformBuffer_, 0, 0);
  // Four vertices, as each of the two vertex buffers holds eight floats, two per vertex.
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}

void KPColorPaletteRenderer::render(const std::shared_ptr<KPMetalImage>& image,
                                    const plat::graphics::Color& color, int mode) {
  inFlightSemaphore_->wait();
  auto commandBuffer = context_ ? context_->newCommandBuffer() : nullptr;
  if (!commandBuffer) {
    encode(image, color, mode, nullptr);
    // The slot goes back here too, or the next render would wait forever.
    inFlightSemaphore_->signal();
    return;
  }
  commandBuffer->setLabel(kLabel);
  // Added before the commit, as Metal requires. It captures the semaphore, not the renderer, and
  // returns the slot even when encode() drew nothing, since the command buffer is committed
  // anyway.
  commandBuffer->addCompletedHandler(
      [semaphore = inFlightSemaphore_](CommandBuffer&) { semaphore->signal(); });
  encode(image, color, mode, commandBuffer);
  commandBuffer->commit();
  // Blocks the calling thread, so the GPU work is over on return and successive calls from one
  // thread never share the uniforms.
  commandBuffer->waitUntilCompleted();
}
