#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/RenderPipelineState.h"
#include "support/Reports.h"

namespace gputest {

// The headless device with validation reports collected, so a test can
// assert both that misuse is caught and that nothing else is: reports a test
// does not take from reports_ fail it.
class GpuTest : public ::testing::Test {
 public:
  void SetUp() override;

  std::shared_ptr<plat::gpu::Texture> makeTexture(
      uint32_t width, uint32_t height, plat::gpu::PixelFormat format = plat::gpu::PixelFormat::RGBA8Unorm,
      uint32_t usage = 7);
  std::shared_ptr<plat::gpu::Texture> makeRgba8(uint32_t width, uint32_t height,
                                                const std::vector<uint8_t>& pixels);
  // Builds a library from GLSL text and a pipeline from two of its functions.
  std::shared_ptr<plat::gpu::RenderPipelineState> makePipeline(
      const std::string& source, const std::string& vertex, const std::string& fragment,
      plat::gpu::ColorAttachmentDescriptor color = {});
  std::shared_ptr<plat::gpu::ComputePipelineState> makeKernel(const std::string& source,
                                                              const std::string& name);
  // Encodes one draw of `vertexCount` vertices onto `target` and waits.
  void drawOnce(const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline,
                const std::shared_ptr<plat::gpu::Texture>& target, uint32_t vertexCount,
                plat::gpu::LoadAction load = plat::gpu::LoadAction::Load,
                plat::gpu::PrimitiveType type = plat::gpu::PrimitiveType::TriangleStrip);

  std::shared_ptr<plat::gpu::Device> device_;
  std::shared_ptr<plat::gpu::CommandQueue> queue_;
  testsupport::ExpectedReports reports_;
};

// A full-target quad: gl_VertexID 0..3 as a triangle strip, v = 0 at the top.
extern const char* const kQuadVertexSource;

}  // namespace gputest
