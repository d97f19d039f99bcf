/*
 * Builds and records a full-target draw that sums one sample from each input. The input count is
 * written into the shader text, which create compiles into a pipeline; encode then only records
 * the draw, leaving commit and waiting to the caller. One FloorPass can therefore be encoded many
 * times, but with the number of inputs it was created for.
 */
#include "support/FloorPass.h"

#include <fmt/format.h>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"

namespace benchfloor {

namespace {

// Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3): one triangle covering the whole clip
// square, with texCoord running 0 to 1 across it. Doubled braces are fmt's escape for literal
// ones.
std::string programFor(size_t inputs) {
  return fmt::format(R"(
//! vertex floor_vertex
layout(location = 0) out vec2 texCoord;
void main() {{
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
  texCoord = corner * 0.5 + 0.5;
}}
//! fragment floor_fragment
layout(binding = 0) uniform sampler2D inputs[{}];
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;
void main() {{
  vec4 sum = vec4(0.0);
  for (int i = 0; i < {}; ++i) sum += texture(inputs[i], texCoord);
  result = sum;
}}
)",
                     inputs, inputs);
}

}  // namespace

FloorPass::FloorPass(std::shared_ptr<plat::gpu::RenderPipelineState> pipeline)
    : pipeline_(std::move(pipeline)) {}

std::unique_ptr<FloorPass> FloorPass::create(const std::shared_ptr<plat::gpu::Device>& device, size_t inputs,
                                             std::string& error) {
  if (!device) {
    error = "no GPU device";
    return nullptr;
  }
  const auto library = device->newLibraryWithSource(programFor(inputs), error);
  if (!library) return nullptr;
  plat::gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "floor pass";
  descriptor.vertexFunction = library->makeFunction("floor_vertex");
  descriptor.fragmentFunction = library->makeFunction("floor_fragment");
  auto pipeline = device->newRenderPipelineState(descriptor, error);
  if (!pipeline) return nullptr;
  return std::make_unique<FloorPass>(std::move(pipeline));
}

void FloorPass::encode(plat::gpu::CommandBuffer& commandBuffer,
                       const std::vector<std::shared_ptr<plat::gpu::Texture>>& inputs,
                       const std::shared_ptr<plat::gpu::Texture>& target,
                       std::optional<plat::gpu::Region> region) const {
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  // The old contents need no loading, since the triangle writes every pixel; with a region, count
  // on nothing outside it.
  pass.colorAttachment.loadAction = plat::gpu::LoadAction::DontCare;
  auto encoder = commandBuffer.renderCommandEncoder(pass);
  encoder->setRenderPipelineState(pipeline_);
  if (region) encoder->setScissorRect(*region);
  // Slot i feeds inputs[i] in the shader, whose array starts at binding 0.
  for (size_t i = 0; i < inputs.size(); ++i) encoder->setFragmentTexture(inputs[i], uint32_t(i));
  encoder->drawPrimitives(plat::gpu::PrimitiveType::Triangle, 0, 3);
  encoder->endEncoding();
}

}  // namespace benchfloor
