#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "GpuTestFixture.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderLibrary.h"

// A process may end while the GPU thread is busy: compiling shaders, drawing,
// or running the very handler that ends it. Each case runs in a fresh child
// process (gtest re-runs this program for it) that must end with status 0; an
// alarm turns a hang in the exit handlers into a failure.

using namespace plat::gpu;

namespace {

constexpr unsigned kChildSeconds = 30;

// A slow fragment stage on a large target keeps the GPU thread busy.
const std::string kHeavySource = std::string(gputest::kQuadVertexSource) + R"(
//! fragment heavy_fragment
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 color;
void main() {
  vec2 p = texCoord;
  for (int i = 0; i < 100; ++i) p = fract(p * 1.7 + sin(p.yx * 3.1));
  color = vec4(p, 0.0, 1.0);
}
)";

std::shared_ptr<RenderPipelineState> heavyPipeline(Device& device) {
  std::string error;
  auto library = device.newLibraryWithSource(kHeavySource, error);
  if (!library) return nullptr;
  RenderPipelineDescriptor descriptor;
  descriptor.label = "heavy";
  descriptor.vertexFunction = library->makeFunction("quad_vertex");
  descriptor.fragmentFunction = library->makeFunction("heavy_fragment");
  return device.newRenderPipelineState(descriptor, error);
}

std::shared_ptr<CommandBuffer> heavyDraw(Device& device,
                                         const std::shared_ptr<RenderPipelineState>& pipeline) {
  TextureDescriptor target;
  target.width = 1024;
  target.height = 1024;
  target.label = "heavy target";
  auto commandBuffer = device.commandQueue()->commandBuffer();
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = device.newTexture(target);
  pass.colorAttachment.loadAction = LoadAction::Clear;
  // Null once another thread has begun ending the process.
  if (!pass.colorAttachment.texture) return nullptr;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  encoder->setRenderPipelineState(pipeline);
  for (int i = 0; i < 4; ++i) encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
  return commandBuffer;
}

// Another thread keeps asking for new shader programs, each a fresh compile.
void compileForever(std::shared_ptr<Device> device) {
  std::thread([device] {
    for (int i = 0;; ++i) {
      std::string error;
      auto library = device->newLibraryWithSource(
          "//! kernel k" + std::to_string(i) +
              "\nlayout(local_size_x = 8) in;\nlayout(std430, binding = 0) buffer B "
              "{ float v[]; };\nvoid main() { v[gl_GlobalInvocationID.x] = " +
              std::to_string(i) + ".0; }\n",
          error);
      if (!library) return;
    }
  }).detach();
}

enum class Ender { MainThread, GpuThread, CompletionHandler };

[[noreturn]] void runChild(Ender ender) {
  alarm(kChildSeconds);
  // Work refused once the process is ending is reported; the test framework
  // is half torn down by then.
  setValidationHandler([](ValidationCode, std::string_view) {});
  auto device = Device::systemDefault();
  if (!device) std::_Exit(3);
  auto pipeline = heavyPipeline(*device);
  if (!pipeline) std::_Exit(4);
  compileForever(device);
  for (int i = 0; i < 6; ++i) {
    auto commandBuffer = heavyDraw(*device, pipeline);
    if (!commandBuffer) break;
    if (i == 0 && ender == Ender::GpuThread) commandBuffer->encodeCustom([] { std::exit(0); });
    if (i == 0 && ender == Ender::CompletionHandler)
      commandBuffer->addCompletedHandler([](CommandBuffer&) { std::exit(0); });
    commandBuffer->commit();
  }
  if (ender == Ender::MainThread) std::exit(0);
  for (;;) pause();
}

}  // namespace

class GpuExitTest : public ::testing::TestWithParam<Ender> {};

TEST_P(GpuExitTest, TheProcessEndsCleanlyWhileTheGpuIsBusy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runChild(GetParam()), ::testing::ExitedWithCode(0), "");
}

std::string enderName(const ::testing::TestParamInfo<Ender>& info) {
  constexpr const char* kNames[] = {"MainThread", "GpuThread", "CompletionHandler"};
  return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Enders, GpuExitTest,
                         ::testing::Values(Ender::MainThread, Ender::GpuThread, Ender::CompletionHandler),
                         enderName);
