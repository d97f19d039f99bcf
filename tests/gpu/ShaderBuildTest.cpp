#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "document/KPLayer.h"
#include "gpu/KPMultiLayerBlender.h"
#include "platform/gpu/ComputePipelineState.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "support/Placement.h"

using namespace enginetest;
using namespace plat::gpu;

namespace {

// Every message the compiler gives for the library's functions, and the
// linker's for its kernels, as "name: message"; empty when all build cleanly.
// Warnings count: a shader that compiles with a warning is still a fault.
std::vector<std::string> buildMessages(Device& device, const ShaderLibrary& library) {
  std::vector<std::string> messages;
  for (const auto& name : library.functionNames()) {
    auto function = library.makeFunction(name);
    std::string message;
    const bool compiled = function->compile(message);
    if (!compiled || !message.empty())
      messages.push_back(name + ": " + (message.empty() ? "failed" : message));
    if (!compiled || function->functionType() != FunctionType::Kernel) continue;
    auto pipeline = device.newComputePipelineState(function, message);
    if (!pipeline || !message.empty()) messages.push_back(name + " (link): " + message);
  }
  return messages;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Mesa's shader cache answers a repeated compile with no log at all, which
// would hide warnings given the first time; the cache is read when the device
// is made, so this holds when the suite makes it (as each test does when ctest
// runs it alone).
class ShaderBuildTest : public EngineTest {
 public:
  static void SetUpTestSuite() {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  }
};

}  // namespace

TEST_F(ShaderBuildTest, EveryFunctionOfTheEmbeddedLibraryBuildsWithoutAMessage) {
  const auto& library = *context_->library();
  ASSERT_FALSE(library.functionNames().empty());
  const auto messages = buildMessages(*context_->device(), library);
  EXPECT_TRUE(messages.empty()) << joined(messages);
}

// The check itself: a broken function and one that only warns are both named.
TEST_F(ShaderBuildTest, BrokenOrWarningFunctionsAreNamed) {
  ShaderLibrary library(context_->device()->worker());
  std::string error;
  // A text of its own each run, so that no cache has seen it.
  const std::string fresh = "// run " + std::to_string(std::random_device{}()) + "\n";
  ASSERT_TRUE(library.addSource("faulty", fresh + R"(
//! fragment clean_fragment
layout(location = 0) out vec4 result;
void main() { result = vec4(1.0); }
//! fragment broken_fragment
layout(location = 0) out vec4 result;
void main() { result = notDeclaredAnywhere; }
//! kernel warning_kernel
layout(local_size_x = 1) in;
void main() { float unset; float copy = unset; }
)",
                                error))
      << error;
  const auto messages = buildMessages(*context_->device(), library);
  const std::string text = joined(messages);
  EXPECT_NE(text.find("broken_fragment: "), std::string::npos) << text;
  EXPECT_NE(text.find("warning_kernel: "), std::string::npos) << text;
  EXPECT_EQ(text.find("clean_fragment"), std::string::npos) << text;
}

// The compositor's generated program for a few stack shapes: one layer, a
// few layers over several blend modes, and as many layers as one program
// holds; each links into a pipeline with no message at all.
TEST_F(ShaderBuildTest, CompositorProgramsBuildWithoutAMessage) {
  KPMultiLayerBlender blender(context_);
  auto layerWithMode = [&](int mode) {
    auto image = makeFilled(4, 4, {10, 20, 30, 255});
    auto layer = KPLayer::initDummyWithImage(image, image);
    layer->setBlendInfo(testsupport::placed(1, 1, 0, 0, 1, mode));
    return layer;
  };
  std::vector<KPMultiLayerBlender::Entries> shapes(3);
  shapes[0] = {layerWithMode(0)};
  shapes[1] = {layerWithMode(0), layerWithMode(5), layerWithMode(11), layerWithMode(17)};
  for (int i = 0; i < KPMultiLayerBlender::kMaxEntries; ++i) shapes[2].push_back(layerWithMode(i % 18));
  const auto mask = makeFilled(4, 4, {255, 255, 255, 255});
  for (const auto& layers : shapes) {
    const std::string program = std::string(KPMultiLayerBlender::kProgramHeader) +
                                blender.generateShaderCodeForLayersMask(layers, mask);
    std::string error;
    auto library = context_->device()->newLibraryWithSource(program, error);
    ASSERT_TRUE(library) << layers.size() << " layers: " << error;
    const auto messages = buildMessages(*context_->device(), *library);
    EXPECT_TRUE(messages.empty()) << layers.size() << " layers:\n" << joined(messages);
    RenderPipelineDescriptor descriptor;
    descriptor.label = "compositor";
    descriptor.vertexFunction = library->makeFunction("ml_blender_vertex_shader");
    descriptor.fragmentFunction = library->makeFunction("ml_blender_fragment_shader");
    error.clear();
    EXPECT_TRUE(context_->device()->newRenderPipelineState(descriptor, error)) << error;
    EXPECT_TRUE(error.empty()) << layers.size() << " layers: " << error;
  }
}
