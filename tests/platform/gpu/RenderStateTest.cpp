/*
 * Draws a solid colour into small textures and reads the bytes back to check blending, write
 * masks, scissoring and load actions. The fixture's drawColour runs one complete pass, from
 * pipeline to readback, for the blend and mask tables; the scissor and load tests encode their own
 * passes because they need other targets or several passes. In all of them the command buffer is
 * committed and waited for before the pixels are read, since the result exists only after that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "GpuTestFixture.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"

using namespace plat::gpu;
using gputest::GpuTest;
using gputest::kQuadVertexSource;

namespace {

// Fills the target with the colour in fragment buffer 0.
const std::string kColourSource = std::string(kQuadVertexSource) + R"(
//! fragment colour_fragment
layout(std430, binding = 16) readonly buffer Colour { vec4 colour; };
layout(location = 0) out vec4 result;
void main() { result = colour; }
)";

struct Rgba {
  float r, g, b, a;
};

class RenderStateTest : public GpuTest {
 protected:
  // Clears a 2x2 target to `destination`, draws `source` with `color`, reads pixel 0.
  std::array<uint8_t, 4> drawColour(const Rgba& destination, const Rgba& source,
                                    ColorAttachmentDescriptor color, const ScissorRect* scissor = nullptr) {
    // The colour state is part of the pipeline, so each call builds a new one for the blend
    // factors or mask under test.
    auto pipeline = makePipeline(kColourSource, "quad_vertex", "colour_fragment", color);
    auto target = makeTexture(2, 2);
    auto commandBuffer = queue_->commandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = target;
    pass.colorAttachment.loadAction = LoadAction::Clear;
    pass.colorAttachment.clearColor = {destination.r, destination.g, destination.b, destination.a};
    auto encoder = commandBuffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    // Index 0 here feeds the Colour block that the shader declares at binding 16. The struct's
    // four packed floats match the 16 bytes of its vec4.
    encoder->setFragmentBytes(&source, sizeof(source), 0);
    if (scissor) encoder->setScissorRect(*scissor);
    encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    lastPixels_ = target->readAll();
    // The clear and the draw are uniform, so without a scissor one pixel stands for the whole
    // target.
    return {lastPixels_[0], lastPixels_[1], lastPixels_[2], lastPixels_[3]};
  }
  std::vector<uint8_t> lastPixels_;
};

// Converts a channel to its 8-bit value the way a normalised target stores it: clamped first, then
// rounded. For example 0.56 gives 142.8 and so 143, and a value above 1 gives 255.
uint8_t unorm(float value) {
  return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Each case states the blended colour as arithmetic on the two inputs, and the pixel read back
// must match it. The four channels have different values in source and destination, so a swapped
// factor or operand shows up in at least one of them.
TEST_F(RenderStateTest, BlendFactorsAndOperationsFollowTheirFormulas) {
  const Rgba source{0.8f, 0.4f, 0.2f, 0.6f};
  const Rgba destination{0.2f, 0.6f, 1.0f, 0.5f};
  struct Case {
    BlendFactor srcRgb, dstRgb, srcAlpha, dstAlpha;
    BlendOperation rgbOp, alphaOp;
    Rgba expected;
  };
  const float sa = source.a, da = destination.a;
  // In the first case red is 0.8 * 0.6 + 0.2 * 0.4 = 0.56, while alpha adds up to 1.1 and is
  // clamped to 1. ReverseSubtract is destination minus source, so red, 0.2 - 0.8, clamps to 0 and
  // green is 0.6 - 0.4 = 0.2; Subtract on alpha goes the other way, 0.6 - 0.5. Min and Max compare
  // the unscaled colours, whatever the factors are.
  const Case cases[] = {
      // Straight "over" for colour, accumulated alpha (the dab painter's selection 1).
      {BlendFactor::SourceAlpha,
       BlendFactor::OneMinusSourceAlpha,
       BlendFactor::One,
       BlendFactor::One,
       BlendOperation::Add,
       BlendOperation::Add,
       {0.8f * sa + 0.2f * (1 - sa), 0.4f * sa + 0.6f * (1 - sa), 0.2f * sa + 1.0f * (1 - sa), 1.0f}},
      // Erase: colour and alpha scaled by one minus source alpha.
      {BlendFactor::Zero,
       BlendFactor::OneMinusSourceAlpha,
       BlendFactor::Zero,
       BlendFactor::OneMinusSourceAlpha,
       BlendOperation::Add,
       BlendOperation::Add,
       {0.2f * (1 - sa), 0.6f * (1 - sa), 1.0f * (1 - sa), da * (1 - sa)}},
      {BlendFactor::DestinationColor,
       BlendFactor::Zero,
       BlendFactor::OneMinusDestinationAlpha,
       BlendFactor::Zero,
       BlendOperation::Add,
       BlendOperation::Add,
       {0.8f * 0.2f, 0.4f * 0.6f, 0.2f * 1.0f, sa * (1 - da)}},
      {BlendFactor::One,
       BlendFactor::One,
       BlendFactor::One,
       BlendFactor::One,
       BlendOperation::ReverseSubtract,
       BlendOperation::Subtract,
       {0.0f, 0.2f, 0.8f, sa - da}},
      {BlendFactor::One,
       BlendFactor::One,
       BlendFactor::One,
       BlendFactor::One,
       BlendOperation::Min,
       BlendOperation::Max,
       {0.2f, 0.4f, 0.2f, sa}},
  };
  for (const auto& c : cases) {
    ColorAttachmentDescriptor color;
    color.blendingEnabled = true;
    color.sourceRGBBlendFactor = c.srcRgb;
    color.destinationRGBBlendFactor = c.dstRgb;
    color.sourceAlphaBlendFactor = c.srcAlpha;
    color.destinationAlphaBlendFactor = c.dstAlpha;
    color.rgbBlendOperation = c.rgbOp;
    color.alphaBlendOperation = c.alphaOp;
    const auto pixel = drawColour(destination, source, color);
    SCOPED_TRACE(::testing::Message()
                 << "factors " << int(c.srcRgb) << "," << int(c.dstRgb) << "," << int(c.srcAlpha) << ","
                 << int(c.dstAlpha) << " ops " << int(c.rgbOp) << "," << int(c.alphaOp));
    // One step of tolerance is needed because the destination is itself rounded to 8 bits before
    // blending: 0.5 is 127.5 steps and cannot be stored exactly.
    EXPECT_NEAR(pixel[0], unorm(c.expected.r), 1);
    EXPECT_NEAR(pixel[1], unorm(c.expected.g), 1);
    EXPECT_NEAR(pixel[2], unorm(c.expected.b), 1);
    EXPECT_NEAR(pixel[3], unorm(c.expected.a), 1);
  }
}

TEST_F(RenderStateTest, WriteMaskKeepsUnselectedChannels) {
  // Clearing to zero and drawing ones makes the mask readable from the bytes: a written channel is
  // 255 and a masked one stays 0. Blending is left unset, so the source goes in as it is.
  const Rgba destination{0.0f, 0.0f, 0.0f, 0.0f};
  const Rgba source{1.0f, 1.0f, 1.0f, 1.0f};
  struct Case {
    uint32_t mask;
    std::array<uint8_t, 4> expected;
  };
  const Case cases[] = {
      {ColorWriteMask::All, {255, 255, 255, 255}},
      {ColorWriteMask::Red, {255, 0, 0, 0}},
      {ColorWriteMask::Alpha, {0, 0, 0, 255}},
      {ColorWriteMask::Red | ColorWriteMask::Green | ColorWriteMask::Blue, {255, 255, 255, 0}},
      {ColorWriteMask::None, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    ColorAttachmentDescriptor color;
    color.writeMask = c.mask;
    EXPECT_EQ(drawColour(destination, source, color), c.expected) << "mask " << c.mask;
  }
}

// GL counts scissor rows from the bottom, while this interface counts them from the top. The
// rectangle sits in row 0 and not in the middle, so a missing flip would light row 3 instead.
TEST_F(RenderStateTest, ScissorLimitsDrawingToItsRectangleFromTheTopLeft) {
  auto pipeline = makePipeline(kColourSource, "quad_vertex", "colour_fragment");
  auto target = makeTexture(4, 4);
  auto commandBuffer = queue_->commandBuffer();
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  pass.colorAttachment.loadAction = LoadAction::Clear;
  pass.colorAttachment.clearColor = {0, 0, 0, 0};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  encoder->setRenderPipelineState(pipeline);
  const Rgba white{1, 1, 1, 1};
  encoder->setFragmentBytes(&white, sizeof(white), 0);
  // The order is x, y, width, height: columns 1 and 2 of row 0.
  encoder->setScissorRect({1, 0, 2, 1});
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  const auto pixels = target->readAll();
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      const bool inside = y == 0 && (x == 1 || x == 2);
      // Only red is checked, at four bytes per pixel; the two lit pixels have their red at bytes 4
      // and 8.
      EXPECT_EQ(pixels[(y * 4 + x) * 4], inside ? 255 : 0) << x << "," << y;
    }
  }
}

// GL applies the current colour mask and scissor to clears as well as draws, so state left by one
// pass could spoil the clear of a later one. The first half leaves such state behind and the
// second half clears.
TEST_F(RenderStateTest, LoadKeepsContentsAndClearIgnoresMaskAndScissorOfEarlierPasses) {
  auto target = makeTexture(2, 2);
  // Sixteen bytes are 2x2 pixels of four channels, hence the row step of 8 below. The value 40
  // differs from both 0 and 255, so untouched bytes can be told from drawn and cleared ones.
  const std::vector<uint8_t> start(16, 40);
  target->replaceRegion({0, 0, 2, 2}, start.data(), 8);
  // A masked, scissored draw first, then passes that only load or clear.
  ColorAttachmentDescriptor color;
  color.writeMask = ColorWriteMask::Red;
  auto pipeline = makePipeline(kColourSource, "quad_vertex", "colour_fragment", color);
  auto commandBuffer = queue_->commandBuffer();
  RenderPassDescriptor pass;
  // No load action is set, so this test also relies on the default being to keep the contents.
  pass.colorAttachment.texture = target;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  encoder->setRenderPipelineState(pipeline);
  const Rgba white{1, 1, 1, 1};
  encoder->setFragmentBytes(&white, sizeof(white), 0);
  encoder->setScissorRect({0, 0, 1, 1});
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
  // A pass without a draw must leave the target as the first pass left it.
  commandBuffer->renderCommandEncoder(pass)->endEncoding();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  auto pixels = target->readAll();
  EXPECT_EQ((std::array<uint8_t, 4>{pixels[0], pixels[1], pixels[2], pixels[3]}),
            (std::array<uint8_t, 4>{255, 40, 40, 40}));
  // The second pixel lies outside the 1x1 scissor and keeps all its bytes, of which red is
  // checked.
  EXPECT_EQ(pixels[4], 40);

  commandBuffer = queue_->commandBuffer();
  pass.colorAttachment.loadAction = LoadAction::Clear;
  pass.colorAttachment.clearColor = {0, 1, 0, 1};
  commandBuffer->renderCommandEncoder(pass)->endEncoding();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  pixels = target->readAll();
  // With the earlier mask and scissor still in force, only the red of the first pixel would
  // change, giving 0, 40, 40, 40 there. Every pixel must instead hold the full clear colour.
  for (size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ((std::array<uint8_t, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}),
              (std::array<uint8_t, 4>{0, 255, 0, 255}));
  }
}
