/*
 * Renders a mask figure by running one fragment function over a quad that spans the target.
 * buildWithFunctions has to succeed first; until then the render calls return without drawing.
 * Given regions, a render clears the target to the outside value, fills the constant boxes with a
 * second pipeline and runs the function only in the computed boxes. Regions that cannot be used
 * are dropped in render, and the quad is then drawn in full. The commands themselves are recorded
 * in encodeRegions, on the command buffer handed to the callback.
 */
#include "masks/oZMaskFigurePass.h"

#include <algorithm>

#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/gpu/Texture.h"

namespace {

// Strip order: bottom left, bottom right, top left, top right. The texture coordinates below must
// keep the same order, so that clip corner (-1, 1) gets (0, 0).
constexpr kppass::QuadDraw::Quad kPositions{-1, -1, 1, -1, -1, 1, 1, 1};
constexpr kppass::QuadDraw::Quad kTextureCoordinates{0, 1, 1, 1, 0, 0, 1, 0};
// The index is the value written, 0 or 1; constantPipeline and encodeRegions both derive it by
// comparing with 0.5.
constexpr std::array<const char*, 2> kConstantFunctions{"mask_constant_act_fragment_shader",
                                                        "mask_constant_keep_fragment_shader"};

// x + width is one past the last column, so equality still fits: x 90 with width 10 is inside a
// target 100 wide.
bool inside(const oZMaskFigurePass::PixelBox& box, const plat::gpu::Texture& texture) {
  return box.x + box.width <= texture.width() && box.y + box.height <= texture.height();
}

// An empty list passes, so regions without constant boxes, or without computed ones, are still
// usable.
bool allInside(const oZMaskFigurePass::Regions& regions, const plat::gpu::Texture& texture) {
  const auto within = [&](const auto& box) { return inside(box, texture); };
  return std::all_of(regions.computed.begin(), regions.computed.end(), within) &&
         std::all_of(regions.constant.begin(), regions.constant.end(), within);
}

// The boxes as two triangles each, their corners on pixel edges, so they
// cover exactly their pixels (one draw, however many boxes).
std::vector<float> trianglesOf(const std::vector<oZMaskFigurePass::PixelBox>& boxes,
                               const plat::gpu::Texture& target) {
  // Maps a pixel edge, not a pixel centre: on a target 200 wide, x 50 gives 2 * 50 / 200 - 1 =
  // -0.5.
  const auto clipX = [&](uint32_t x) { return 2 * float(x) / float(target.width()) - 1; };
  // Rows count from the top, where clip space is at +1.
  const auto clipY = [&](uint32_t y) { return 1 - 2 * float(y) / float(target.height()); };
  std::vector<float> corners;
  for (const auto& box : boxes) {
    const float left = clipX(box.x), right = clipX(box.x + box.width);
    const float top = clipY(box.y), bottom = clipY(box.y + box.height);
    // Six corners, twelve floats per box; the two triangles share the diagonal from top right to
    // bottom left.
    corners.insert(corners.end(),
                   {left, top, right, top, left, bottom, right, top, right, bottom, left, bottom});
  }
  return corners;
}

void fillBoxes(plat::gpu::RenderCommandEncoder& encoder, const std::vector<oZMaskFigurePass::PixelBox>& boxes,
               const plat::gpu::Texture& target) {
  const std::vector<float> corners = trianglesOf(boxes, target);
  // The vertex stage reads a texture coordinate for every corner; a fill
  // has no use for it.
  const std::vector<float> unused(corners.size(), 0.0f);
  // Buffers 0 and 1 are the slots the full quad uses too, so the quad has to be bound again after
  // a fill.
  encoder.setVertexBytes(corners.data(), corners.size() * sizeof(float), 0);
  encoder.setVertexBytes(unused.data(), unused.size() * sizeof(float), 1);
  // Two floats make a corner: three boxes give 36 floats and 18 vertices.
  encoder.drawPrimitives(plat::gpu::PrimitiveType::Triangle, 0, uint32_t(corners.size() / 2));
}

// Expects the pipeline and the quad's vertex bytes to be set already. The scissor of the last box
// stays in force on the encoder, so whatever must not be clipped has to be drawn before this.
void drawEach(plat::gpu::RenderCommandEncoder& encoder,
              const std::vector<oZMaskFigurePass::PixelBox>& boxes) {
  for (const auto& box : boxes) {
    encoder.setScissorRect({box.x, box.y, box.width, box.height});
    encoder.drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
  }
}

}  // namespace

oZMaskFigurePass::oZMaskFigurePass(std::string label)
    : label_(std::move(label)), inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)) {}

oZMaskFigurePass::~oZMaskFigurePass() = default;

bool oZMaskFigurePass::buildWithFunctions(const std::string& vertexFunction,
                                          const std::string& fragmentFunction) {
  const auto context = KPMetalContext::defaultContext();
  // The constant pipelines depend on the vertex function but not on the figure's fragment
  // function, so only a new vertex function drops them. The comparison must come before the name
  // is overwritten.
  if (vertexFunction != vertexFunction_) constantPipelines_ = {};
  vertexFunction_ = vertexFunction;
  fragmentFunction_ = fragmentFunction;
  // Dropped before anything can fail, so a failed rebuild leaves no pipeline rather than one that
  // draws the previous function.
  pipeline_.reset();
  if (!context) return false;
  // The sampler does not depend on the functions and is kept across rebuilds.
  if (!sampler_) sampler_ = kppass::makeLinearClampSampler(*context, label_);
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(*context, {label_, vertexFunction, fragmentFunction}, error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  return pipeline_ != nullptr;
}

// Returns the cache slot itself, which is null when there is no context or the build failed. A
// failed slot stays empty, so the next call tries again.
const std::shared_ptr<plat::gpu::RenderPipelineState>& oZMaskFigurePass::constantPipeline(float value) {
  const size_t index = value > 0.5f ? 1 : 0;
  auto& pipeline = constantPipelines_[index];
  const auto context = KPMetalContext::defaultContext();
  if (pipeline || !context) return pipeline;
  std::string error;
  pipeline =
      kppass::makeRenderPipeline(*context, {label_, vertexFunction_, kConstantFunctions[index]}, error);
  if (!pipeline) plat::logError("Error occurred : {}", error);
  return pipeline;
}

void oZMaskFigurePass::renderOnTarget(const std::shared_ptr<KPMetalImage>& target, const void* uniforms,
                                      size_t length) {
  render(target, uniforms, length, nullptr);
}

void oZMaskFigurePass::renderOnTargetWithin(const std::shared_ptr<KPMetalImage>& target, const void* uniforms,
                                            size_t length, const Regions& regions) {
  render(target, uniforms, length, &regions);
}

void oZMaskFigurePass::render(const std::shared_ptr<KPMetalImage>& target, const void* uniforms,
                              size_t length, const Regions* regions) {
  const auto context = KPMetalContext::defaultContext();
  if (!context || !pipeline_ || !target || !target->texture()) return;
  const auto& texture = target->texture();
  // Regions that leave the target, or a fill that could not be built, are
  // taken as none: the function then covers every pixel.
  const bool bounded = regions && allInside(*regions, *texture) &&
                       (regions->constant.empty() || constantPipeline(regions->inside));
  kppass::runOnOwnCommandBuffer(*context, {label_, inFlightSemaphore_, target, {}, false},
                                [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
                                  encodeRegions(*commandBuffer, texture, uniforms, length,
                                                bounded ? regions : nullptr);
                                });
}

// The order matters: clear, then constant boxes, then the function, whose pixels therefore win
// where a computed box overlaps a constant one. Without regions the load action is left at its
// default, since the quad covers every pixel.
void oZMaskFigurePass::encodeRegions(plat::gpu::CommandBuffer& commandBuffer,
                                     const std::shared_ptr<plat::gpu::Texture>& target, const void* uniforms,
                                     size_t length, const Regions* regions) {
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  if (regions) {
    const double value = regions->outside;
    pass.colorAttachment.loadAction = plat::gpu::LoadAction::Clear;
    pass.colorAttachment.clearColor = {value, value, value, value};
  }
  auto encoder = commandBuffer.renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel(label_);
  // The encoder copies the bytes as it records them.
  encoder->setFragmentSamplerState(sampler_, 0);
  encoder->setFragmentBytes(uniforms, length, 0);
  if (regions && !regions->constant.empty()) {
    // render has already had constantPipeline build this slot, and passes no regions when that
    // failed.
    encoder->setRenderPipelineState(constantPipelines_[regions->inside > 0.5f ? 1 : 0]);
    fillBoxes(*encoder, regions->constant, *target);
  }
  encoder->setRenderPipelineState(pipeline_);
  // Must follow the fill, which leaves its own corners in these two buffers.
  encoder->setVertexBytes(kPositions.data(), sizeof(kPositions), 0);
  encoder->setVertexBytes(kTextureCoordinates.data(), sizeof(kTextureCoordinates), 1);
  if (regions)
    drawEach(*encoder, regions->computed);
  else
    encoder->drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}
