/*
 * Gives each GPU test a headless device with its queue and does the steps tests share: making
 * textures, building render and compute pipelines from source text, and running one draw to
 * completion. The helpers reach the GPU through device_ or queue_, so SetUp has to succeed first.
 * A failed build is recorded as a test failure with the error text and handed back as a null
 * pointer.
 */
#include "GpuTestFixture.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"

namespace gputest {

using namespace plat::gpu;

// Corners come from the vertex number alone, so no vertex buffer is needed: number 2 gives corner
// (0, 1), which lands at (-1, -1), the bottom left.
const char* const kQuadVertexSource = R"(
//! vertex quad_vertex
layout(location = 0) out vec2 texCoord;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  texCoord = corner;
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";

void GpuTest::SetUp() {
  device_ = Device::systemDefault();
  // On failure this leaves SetUp before the null device is used, and gtest then skips the test
  // body.
  ASSERT_TRUE(device_) << "no headless GPU device";
  queue_ = device_->commandQueue();
}

std::shared_ptr<Texture> GpuTest::makeTexture(uint32_t width, uint32_t height, PixelFormat format,
                                              uint32_t usage) {
  TextureDescriptor descriptor;
  descriptor.pixelFormat = format;
  descriptor.width = width;
  descriptor.height = height;
  descriptor.usage = usage;
  descriptor.label = "test";
  return device_->newTexture(descriptor);
}

std::shared_ptr<Texture> GpuTest::makeRgba8(uint32_t width, uint32_t height,
                                            const std::vector<uint8_t>& pixels) {
  auto texture = makeTexture(width, height);
  // Rows are tightly packed at four bytes per pixel, so a width of 5 means 20 bytes per row;
  // pixels must hold width * height * 4 bytes.
  if (texture) texture->replaceRegion({0, 0, width, height}, pixels.data(), width * 4);
  return texture;
}

std::shared_ptr<RenderPipelineState> GpuTest::makePipeline(const std::string& source,
                                                           const std::string& vertex,
                                                           const std::string& fragment,
                                                           ColorAttachmentDescriptor color) {
  std::string error;
  auto library = device_->newLibraryWithSource(source, error);
  // ASSERT_TRUE cannot be used in a function that returns a value, hence the expectation followed
  // by an explicit return.
  EXPECT_TRUE(library) << error;
  if (!library) return nullptr;
  RenderPipelineDescriptor descriptor;
  descriptor.label = fragment;
  descriptor.vertexFunction = library->makeFunction(vertex);
  descriptor.fragmentFunction = library->makeFunction(fragment);
  descriptor.colorAttachment = color;
  auto pipeline = device_->newRenderPipelineState(descriptor, error);
  EXPECT_TRUE(pipeline) << error;
  return pipeline;
}

std::shared_ptr<ComputePipelineState> GpuTest::makeKernel(const std::string& source,
                                                          const std::string& name) {
  std::string error;
  auto library = device_->newLibraryWithSource(source, error);
  EXPECT_TRUE(library) << error;
  if (!library) return nullptr;
  auto pipeline = device_->newComputePipelineState(library->makeFunction(name), error);
  EXPECT_TRUE(pipeline) << error;
  return pipeline;
}

void GpuTest::drawOnce(const std::shared_ptr<RenderPipelineState>& pipeline,
                       const std::shared_ptr<Texture>& target, uint32_t vertexCount, LoadAction load,
                       PrimitiveType type) {
  auto commandBuffer = queue_->commandBuffer();
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  pass.colorAttachment.loadAction = load;
  pass.colorAttachment.clearColor = {0, 0, 0, 0};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  // A failure here leaves only this helper; the calling test carries on with an undrawn target.
  ASSERT_TRUE(encoder);
  encoder->setRenderPipelineState(pipeline);
  encoder->drawPrimitives(type, 0, vertexCount);
  encoder->endEncoding();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

}  // namespace gputest
