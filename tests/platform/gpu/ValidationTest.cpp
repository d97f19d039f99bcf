#include <gtest/gtest.h>

#include <functional>

#include "GpuTestFixture.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/Texture.h"

using namespace plat::gpu;
using gputest::GpuTest;
using gputest::kQuadVertexSource;

namespace {

class ValidationTest : public GpuTest {};

const std::string kSource = std::string(kQuadVertexSource) + R"(
//! fragment sample_with_uniforms
layout(std430, binding = 16) readonly buffer Uniforms { vec4 selection; float scale; };
layout(binding = 0) uniform sampler2D image;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;
void main() { result = texture(image, texCoord) * selection * scale; }
//! kernel eight_square
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0, rgba8) uniform writeonly image2D target;
void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0)); }
)";

}  // namespace

TEST_F(ValidationTest, MisuseIsReportedPreciselyAndNothingIsDrawn) {
  auto pipeline = makePipeline(kSource, "quad_vertex", "sample_with_uniforms");
  auto image = makeTexture(2, 2);
  auto target = makeTexture(2, 2);
  auto halfTarget = makeTexture(2, 2, PixelFormat::R16Float);
  const float uniforms[5] = {1, 1, 1, 1, 1};
  using Encode = std::function<void(CommandBuffer&)>;
  auto pass = [&](const std::shared_ptr<Texture>& texture) {
    RenderPassDescriptor descriptor;
    descriptor.colorAttachment.texture = texture;
    return descriptor;
  };
  struct Case {
    const char* message;
    Encode encode;
  };
  const Case cases[] = {
      {"after endEncoding",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->endEncoding();
         encoder->setRenderPipelineState(pipeline);
       }},
      {"holds 8 bytes",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->setRenderPipelineState(pipeline);
         encoder->setFragmentTexture(image, 0);
         encoder->setFragmentBytes(uniforms, 8, 0);
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {"does not have",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->setRenderPipelineState(pipeline);
         encoder->setFragmentTexture(image, 0);
         encoder->setFragmentTexture(image, 4);
         encoder->setFragmentBytes(uniforms, sizeof(uniforms), 0);
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {"samples texture 0 but none is bound",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->setRenderPipelineState(pipeline);
         encoder->setFragmentBytes(uniforms, sizeof(uniforms), 0);
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {"renders RGBA8Unorm but the target",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(halfTarget));
         encoder->setRenderPipelineState(pipeline);
         encoder->endEncoding();
       }},
      {"without a render pipeline state",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {"another encoder has not called endEncoding",
       [&](CommandBuffer& commandBuffer) {
         auto first = commandBuffer.renderCommandEncoder(pass(target));
         EXPECT_FALSE(commandBuffer.computeCommandEncoder());
         first->endEncoding();
       }},
      {"lacks RenderTarget usage",
       [&](CommandBuffer& commandBuffer) {
         EXPECT_FALSE(
             commandBuffer.renderCommandEncoder(pass(makeTexture(2, 2, PixelFormat::RGBA8Unorm, 1))));
       }},
      {"declares 8x8x1 threads per group",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.computeCommandEncoder();
         encoder->setComputePipelineState(makeKernel(kSource, "eight_square"));
         encoder->setTexture(target, 0);
         encoder->dispatchThreadgroups({1, 1, 1}, {16, 16, 1});
         encoder->endEncoding();
       }},
      {"lacks ShaderWrite usage",
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.computeCommandEncoder();
         encoder->setComputePipelineState(makeKernel(kSource, "eight_square"));
         encoder->setTexture(makeTexture(2, 2, PixelFormat::RGBA8Unorm, 5), 0);
         encoder->dispatchThreadgroups({1, 1, 1}, {8, 8, 1});
         encoder->endEncoding();
       }},
  };
  const std::vector<uint8_t> grey(16, 77);
  for (const auto& c : cases) {
    target->replaceRegion({0, 0, 2, 2}, grey.data(), 8);
    validationErrors_.clear();
    auto commandBuffer = queue_->commandBuffer();
    c.encode(*commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    ASSERT_FALSE(validationErrors_.empty()) << c.message;
    EXPECT_NE(validationErrors_.front().find(c.message), std::string::npos)
        << "expected \"" << c.message << "\" in: " << validationErrors_.front();
    EXPECT_EQ(target->readAll(), grey) << c.message;
  }
  validationErrors_.clear();
}

TEST_F(ValidationTest, CommitTwiceAndRecordingAfterCommitAreReported) {
  auto commandBuffer = queue_->commandBuffer();
  commandBuffer->commit();
  commandBuffer->commit();
  EXPECT_FALSE(commandBuffer->computeCommandEncoder());
  commandBuffer->waitUntilCompleted();
  ASSERT_EQ(validationErrors_.size(), 2u);
  EXPECT_NE(validationErrors_[0].find("committed twice"), std::string::npos);
  EXPECT_NE(validationErrors_[1].find("after commit"), std::string::npos);
  validationErrors_.clear();
}

TEST_F(ValidationTest, BadTexturesAndRegionsAreRefused) {
  EXPECT_FALSE(makeTexture(0, 4));
  EXPECT_FALSE(makeTexture(4, 4, PixelFormat(71)));
  EXPECT_EQ(validationErrors_.size(), 2u);
  validationErrors_.clear();
  auto texture = makeTexture(4, 4);
  std::vector<uint8_t> bytes(64, 0);
  EXPECT_FALSE(texture->replaceRegion({2, 2, 3, 1}, bytes.data(), 16));
  EXPECT_FALSE(texture->replaceRegion({0, 0, 4, 1}, bytes.data(), 12));
  EXPECT_FALSE(texture->getBytes(bytes.data(), 16, {0, 3, 4, 2}));
  EXPECT_TRUE(texture->getBytes(bytes.data(), 16, {0, 0, 4, 4}));
}
