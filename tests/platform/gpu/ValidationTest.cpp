/*
 * Misuses command buffers, encoders, textures and shader data on purpose, and checks that the GPU
 * layer reports it under the expected validation code. Errors gather in the fixture's reports_
 * while commands are encoded and run, so the tests commit and wait before they look, and empty or
 * take the reports between cases to keep one from counting for the next. Correct calls sit beside
 * the wrong ones in places, to show that the checks do not refuse too much.
 */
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

// The fragment function needs a texture in slot 0 and a uniform block of 20 bytes, a vec4 and a
// float. The cases below leave out or distort one of these at a time. Index 0 of the fragment
// bytes corresponds to binding 16 in the shader.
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

// Each case records one kind of misuse into a fresh command buffer, which is then committed all
// the same. The first report must carry the case's code and the target must keep its grey.
TEST_F(ValidationTest, MisuseIsReportedPreciselyAndNothingIsDrawn) {
  auto pipeline = makePipeline(kSource, "quad_vertex", "sample_with_uniforms");
  auto image = makeTexture(2, 2);
  auto target = makeTexture(2, 2);
  auto halfTarget = makeTexture(2, 2, PixelFormat::R16Float);
  const float uniforms[5] = {1, 1, 1, 1, 1};
  using Encode = std::function<void(CommandBuffer&)>;
  // Leaves the load action at its default, which keeps the contents. A clearing pass would wipe
  // the grey even with its draw refused.
  auto pass = [&](const std::shared_ptr<Texture>& texture) {
    RenderPassDescriptor descriptor;
    descriptor.colorAttachment.texture = texture;
    return descriptor;
  };
  struct Case {
    ValidationCode code;
    Encode encode;
  };
  // The lambdas capture the textures and pipeline by reference, which works because they run
  // inside this function. Apart from its one mistake a case does what a correct pass would, so
  // that no other error is reported ahead of the expected one.
  const Case cases[] = {
      {ValidationCode::UseAfterEndEncoding,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->endEncoding();
         encoder->setRenderPipelineState(pipeline);
       }},
      {ValidationCode::BufferSizeMismatch,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->setRenderPipelineState(pipeline);
         encoder->setFragmentTexture(image, 0);
         // Passes 8 of the 20 bytes that the block's members need; the texture is bound, so only
         // the size is wrong.
         encoder->setFragmentBytes(uniforms, 8, 0);
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {ValidationCode::TextureNotInPipeline,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->setRenderPipelineState(pipeline);
         encoder->setFragmentTexture(image, 0);
         // Slot 0 is filled correctly; slot 4 is the mistake, as the shader samples no texture
         // there.
         encoder->setFragmentTexture(image, 4);
         encoder->setFragmentBytes(uniforms, sizeof(uniforms), 0);
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {ValidationCode::TextureNotBound,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->setRenderPipelineState(pipeline);
         encoder->setFragmentBytes(uniforms, sizeof(uniforms), 0);
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {ValidationCode::PixelFormatMismatch,
       [&](CommandBuffer& commandBuffer) {
         // The pipeline was built for the default colour format and the pass has an R16Float
         // target. Setting the pipeline is enough to bring the report, so no draw is needed.
         auto encoder = commandBuffer.renderCommandEncoder(pass(halfTarget));
         encoder->setRenderPipelineState(pipeline);
         encoder->endEncoding();
       }},
      {ValidationCode::NoPipeline,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.renderCommandEncoder(pass(target));
         encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
         encoder->endEncoding();
       }},
      {ValidationCode::EncoderStillOpen,
       [&](CommandBuffer& commandBuffer) {
         auto first = commandBuffer.renderCommandEncoder(pass(target));
         // A command buffer has one open encoder at a time, so asking for a second one yields
         // null. The first stays usable and is still ended properly.
         EXPECT_FALSE(commandBuffer.computeCommandEncoder());
         first->endEncoding();
       }},
      {ValidationCode::MissingTextureUsage,
       [&](CommandBuffer& commandBuffer) {
         // A texture made with usage 1 may not be rendered into, so the pass yields no encoder and
         // there is nothing to end.
         EXPECT_FALSE(
             commandBuffer.renderCommandEncoder(pass(makeTexture(2, 2, PixelFormat::RGBA8Unorm, 1))));
       }},
      {ValidationCode::ThreadgroupMismatch,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.computeCommandEncoder();
         encoder->setComputePipelineState(makeKernel(kSource, "eight_square"));
         encoder->setTexture(target, 0);
         // The size given with the dispatch must equal the local size in the kernel, which is 8 by
         // 8 and not 16 by 16.
         encoder->dispatchThreadgroups({1, 1, 1}, {16, 16, 1});
         encoder->endEncoding();
       }},
      {ValidationCode::MissingTextureUsage,
       [&](CommandBuffer& commandBuffer) {
         auto encoder = commandBuffer.computeCommandEncoder();
         encoder->setComputePipelineState(makeKernel(kSource, "eight_square"));
         // Here the group size is right, but usage 5 does not include the writing that the
         // kernel's imageStore needs.
         encoder->setTexture(makeTexture(2, 2, PixelFormat::RGBA8Unorm, 5), 0);
         encoder->dispatchThreadgroups({1, 1, 1}, {8, 8, 1});
         encoder->endEncoding();
       }},
  };
  const std::vector<uint8_t> grey(16, 77);
  for (const auto& c : cases) {
    // Refilled for every case, so a stray draw in one cannot affect the comparison in the next.
    target->replaceRegion({0, 0, 2, 2}, grey.data(), 8);
    auto commandBuffer = queue_->commandBuffer();
    c.encode(*commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    const auto codes = reports_.validationCodes();
    // Must stop the test when nothing was reported, because front() on an empty list is undefined.
    ASSERT_FALSE(codes.empty()) << validationCodeName(c.code);
    // Only the first report is compared; a mistake may cause further ones after it.
    EXPECT_EQ(codes.front(), c.code) << validationCodeName(codes.front());
    EXPECT_EQ(target->readAll(), grey) << validationCodeName(c.code);
    reports_.clear();
  }
}

// The reports must come in the order of the calls: the second commit first, then the encoder
// requested after it, which is null. Waiting still returns, since the first commit was valid.
TEST_F(ValidationTest, CommitTwiceAndRecordingAfterCommitAreReported) {
  auto commandBuffer = queue_->commandBuffer();
  commandBuffer->commit();
  commandBuffer->commit();
  EXPECT_FALSE(commandBuffer->computeCommandEncoder());
  commandBuffer->waitUntilCompleted();
  EXPECT_EQ(reports_.validationCodes(),
            (std::vector{ValidationCode::CommittedTwice, ValidationCode::UseAfterCommit}));
  reports_.clear();
}

// Creation with a zero width or an unknown format yields null and one report each, in call order.
// Copies outside the texture or with too short a row step return false.
TEST_F(ValidationTest, BadTexturesAndRegionsAreRefused) {
  EXPECT_FALSE(makeTexture(0, 4));
  EXPECT_FALSE(makeTexture(4, 4, PixelFormat(71)));
  EXPECT_EQ(reports_.validationCodes(),
            (std::vector{ValidationCode::TextureSizeOutOfRange, ValidationCode::UnsupportedPixelFormat}));
  reports_.clear();
  auto texture = makeTexture(4, 4);
  std::vector<uint8_t> bytes(64, 0);
  // Regions are x, y, width, height. Here columns 2 to 4 are asked for, one past the last column,
  // 3.
  EXPECT_FALSE(texture->replaceRegion({2, 2, 3, 1}, bytes.data(), 16));
  // A row of four pixels takes 16 bytes, so a step of 12 would make the rows overlap.
  EXPECT_FALSE(texture->replaceRegion({0, 0, 4, 1}, bytes.data(), 12));
  // Starts at row 3 and asks for two rows, one more than there is. The full 4x4 read below fits
  // the 64 bytes exactly and must succeed.
  EXPECT_FALSE(texture->getBytes(bytes.data(), 16, {0, 3, 4, 2}));
  EXPECT_TRUE(texture->getBytes(bytes.data(), 16, {0, 0, 4, 4}));
}

// A block's bytes must be the block itself: a C++ struct that grew past its
// GLSL block is refused as surely as a short one. Trailing padding the layout
// gives the block is accepted; a block ending in an unsized array takes any
// length from its fixed part on.
TEST_F(ValidationTest, UniformBlocksTakeExactlyTheirSize) {
  auto pipeline = makePipeline(kSource, "quad_vertex", "sample_with_uniforms");
  auto image = makeTexture(2, 2);
  auto target = makeTexture(2, 2);
  // Sixteen floats are 64 bytes, as many as the largest case passes, so no case reads past the
  // vector.
  const std::vector<float> floats(16, 1.0f);
  struct Case {
    size_t bytes;
    bool accepted;
  };
  // vec4 + float: 20 bytes of members, 32 with the std430 padding to vec4 alignment.
  for (const Case c : {Case{16, false}, Case{20, true}, Case{32, true}, Case{36, false}, Case{64, false}}) {
    auto commandBuffer = queue_->commandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = target;
    auto encoder = commandBuffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentTexture(image, 0);
    encoder->setFragmentBytes(floats.data(), c.bytes, 0);
    encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // Taking the reports also removes them, so each size starts from zero. At 16 bytes the float
    // is missing; 36 already exceeds the padded 32.
    EXPECT_EQ(reports_.takeValidation(ValidationCode::BufferSizeMismatch), c.accepted ? 0 : 1) << c.bytes;
  }

  // The fixed part is count, 4 bytes, and the rest becomes values: 4 bytes leave it empty, 8 give
  // one element and 64 give fifteen. The length test in the shader keeps the 4-byte case from
  // writing outside the block.
  auto kernel = makeKernel(R"(
//! kernel count_values
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Values { uint count; uint values[]; };
void main() {
  if (values.length() > 0) values[0] = count;
}
)",
                           "count_values");
  for (const Case c : {Case{0, false}, Case{4, true}, Case{8, true}, Case{64, true}}) {
    auto commandBuffer = queue_->commandBuffer();
    auto encoder = commandBuffer->computeCommandEncoder();
    encoder->setComputePipelineState(kernel);
    // For zero bytes nothing is bound at all, which must be reported once as well.
    if (c.bytes) encoder->setBytes(floats.data(), c.bytes, 0);
    encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1});
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    // Counts reports of any code, so an accepted size must cause none whatever and a refused one
    // exactly one.
    EXPECT_EQ(reports_.validationCodes().size(), c.accepted ? 0u : 1u) << c.bytes;
    reports_.clear();
  }
}
