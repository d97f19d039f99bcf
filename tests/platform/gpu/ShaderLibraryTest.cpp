/*
 * Checks how a shader file is split at its "//!" markers into named functions, and how these
 * become pipelines. Text goes into a library through addSource or newLibraryWithSource,
 * makeFunction looks a name up, and the device links functions into render or compute pipelines.
 * Some tests then draw and read a pixel, which proves that the right code was compiled; others
 * check the error text, the validation reports, or what the pipeline tells about its storage
 * blocks.
 */
#include <gtest/gtest.h>

#include "GpuTestFixture.h"
#include "platform/gpu/ComputePipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"

using namespace plat::gpu;
using gputest::GpuTest;
using gputest::kQuadVertexSource;

namespace {

class ShaderLibraryTest : public GpuTest {};

}  // namespace

// Code ahead of the first marker belongs to every function in the file. The fragment function
// calls tint() from there, so it compiles only if that text was put in front of its own section.
TEST_F(ShaderLibraryTest, FindsEachFunctionOfAFileByItsExactNameWithTheSharedCode) {
  const std::string file = R"(
// Shared by every function below.
vec4 tint() { return vec4(0.25, 0.5, 0.75, 1.0); }
//! vertex first_vertex_shader
void main() { gl_Position = vec4(float(gl_VertexID & 1) * 4.0 - 1.0, float(gl_VertexID >> 1) * 4.0 - 1.0, 0, 1); }
//! fragment first_fragment_shader
layout(location = 0) out vec4 result;
void main() { result = tint(); }
//! kernel first_kernel
layout(local_size_x = 4, local_size_y = 2) in;
void main() {}
)";
  auto library = std::make_shared<ShaderLibrary>(device_->worker());
  std::string error;
  ASSERT_TRUE(library->addSource("first", file, error)) << error;
  // The names come back in alphabetical order, not in the order of the file.
  EXPECT_EQ(library->functionNames(),
            (std::vector<std::string>{"first_fragment_shader", "first_kernel", "first_vertex_shader"}));
  // Neither a prefix of a name nor another letter case may find a function.
  EXPECT_FALSE(library->makeFunction("first_fragment"));
  EXPECT_FALSE(library->makeFunction("First_fragment_shader"));
  auto vertex = library->makeFunction("first_vertex_shader");
  auto fragment = library->makeFunction("first_fragment_shader");
  ASSERT_TRUE(vertex && fragment);
  EXPECT_EQ(fragment->functionType(), FunctionType::Fragment);

  RenderPipelineDescriptor descriptor;
  descriptor.vertexFunction = vertex;
  descriptor.fragmentFunction = fragment;
  auto pipeline = device_->newRenderPipelineState(descriptor, error);
  ASSERT_TRUE(pipeline) << error;
  auto target = makeTexture(2, 2);
  // The vertex shader turns ids 0, 1 and 2 into (-1, -1), (3, -1) and (-1, 3), one triangle large
  // enough to cover the whole target.
  drawOnce(pipeline, target, 3, LoadAction::Clear, PrimitiveType::Triangle);
  // Byte 2 is the blue of the first pixel: 0.75 * 255 = 191.25, stored as 191.
  EXPECT_EQ(target->readAll()[2], 191);

  auto kernel = device_->newComputePipelineState(library->makeFunction("first_kernel"), error);
  ASSERT_TRUE(kernel) << error;
  // The kernel's local size is 4 by 2, with a depth of 1 by default, so 8 threads.
  EXPECT_EQ(kernel->maxTotalThreadsPerThreadgroup(), 8u);
}

// One section named three times: each further name's program defines its
// own macro ahead of the shared code, the first name's defines neither.
TEST_F(ShaderLibraryTest, AMarkersFurtherNamesBuildTheSectionWithTheirOwnMacro) {
  // The macro has to be defined ahead of the shared code, because the #if that picks kRed stands
  // there and not in the fragment section.
  const std::string file = std::string(R"(
#if defined(DARK)
const float kRed = 0.2;
#elif defined(MIDDLE)
const float kRed = 0.4;
#else
const float kRed = 1.0;
#endif
)") + kQuadVertexSource + R"(
//! fragment tint_fragment tint_fragment_dark:DARK tint_fragment_middle:MIDDLE
layout(location = 0) out vec4 result;
void main() { result = vec4(kRed, 0.0, 0.0, 1.0); }
)";
  auto library = std::make_shared<ShaderLibrary>(device_->worker());
  std::string error;
  ASSERT_TRUE(library->addSource("tint", file, error)) << error;
  struct Case {
    const char* name;
    uint8_t red;
  };
  // The three reds tell which branch was compiled: 1.0 gives 255, 0.2 gives 51 and 0.4 gives 102.
  // Both macros leaking into one program would select DARK, as it is tested first.
  for (const Case c :
       {Case{"tint_fragment", 255}, Case{"tint_fragment_dark", 51}, Case{"tint_fragment_middle", 102}}) {
    SCOPED_TRACE(c.name);
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->makeFunction("quad_vertex");
    descriptor.fragmentFunction = library->makeFunction(c.name);
    // A missing name has to stop the test here, since the next line dereferences the function.
    ASSERT_TRUE(descriptor.fragmentFunction);
    EXPECT_EQ(descriptor.fragmentFunction->functionType(), FunctionType::Fragment);
    auto pipeline = device_->newRenderPipelineState(descriptor, error);
    ASSERT_TRUE(pipeline) << error;
    auto target = makeTexture(2, 2);
    drawOnce(pipeline, target, 4, LoadAction::Clear);
    EXPECT_EQ(target->readAll()[0], c.red);
  }
}

// A rejected file must say why and leave no function behind, even when the fault comes after a
// well-formed section.
TEST_F(ShaderLibraryTest, RejectsMalformedMarkersAndDuplicateNames) {
  auto library = std::make_shared<ShaderLibrary>(device_->worker());
  std::string error;
  // The name "taken" is registered from another file first, so the cases below can clash across
  // files as well as within one.
  ASSERT_TRUE(
      library->addSource("a", "//! kernel taken\nlayout(local_size_x = 1) in;\nvoid main() {}\n", error));
  struct Case {
    const char* text;
    const char* message;
  };
  // The first two cases have an unknown stage and no name at all. Each name after the first must
  // be written name:MACRO with both halves present, which the next malformed ones break in turn.
  // Duplicates are caught against the other file, within one marker and between two markers of the
  // same file. In the third case "fresh" is fine and only the later "taken" clashes, so adding
  // functions one by one would leave "fresh" in the library.
  const Case cases[] = {
      {"//! geometry shape\nvoid main() {}\n", "malformed function marker"},
      {"//! fragment\nvoid main() {}\n", "malformed function marker"},
      {"//! kernel fresh\nvoid main() {}\n//! kernel taken\nvoid main() {}\n", "already in"},
      {"//! kernel fresh fresh_plain\nvoid main() {}\n", "malformed function marker"},
      {"//! kernel fresh fresh_plain:\nvoid main() {}\n", "malformed function marker"},
      {"//! kernel fresh :PLAIN\nvoid main() {}\n", "malformed function marker"},
      {"//! kernel fresh taken:PLAIN\nvoid main() {}\n", "already in"},
      {"//! kernel fresh fresh:PLAIN\nvoid main() {}\n", "already in"},
      {"//! kernel fresh\nvoid main() {}\n//! kernel fresh\nvoid main() {}\n", "already in"}};
  for (const auto& c : cases) {
    // Without this, the message of an earlier case could satisfy the check for this one.
    error.clear();
    EXPECT_FALSE(library->addSource("b", c.text, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A failed file adds nothing.
  EXPECT_FALSE(library->hasFunction("fresh"));
}

// Follows failure through its stages: a function that does not compile yields no library,
// functions that do not fit together yield a library but no pipeline, and a function of the wrong
// stage is turned down as well.
TEST_F(ShaderLibraryTest, CompileFailuresAnswerTheCompilersText) {
  std::string error;
  const std::string broken =
      "//! fragment broken_fragment\nlayout(location = 0) out vec4 result;\n"
      "void main() { result = undefinedThing; }\n";
  EXPECT_FALSE(device_->newLibraryWithSource(broken, error));
  // The text must name the function as well as the unknown identifier, so a reader can find the
  // section in a file that holds many.
  EXPECT_NE(error.find("broken_fragment"), std::string::npos) << error;
  EXPECT_NE(error.find("undefinedThing"), std::string::npos) << error;
  EXPECT_EQ(reports_.takeValidation(ValidationCode::PipelineBuildFailed), 1);

  // Functions that compile but do not link: the pipeline is refused with the linker's text.
  const std::string mismatched = std::string(kQuadVertexSource) + R"(
//! fragment needs_missing_input
layout(location = 3) in vec3 neverWritten;
layout(location = 0) out vec4 result;
void main() { result = vec4(neverWritten, 1.0); }
)";
  // Each function is valid on its own, so the library is made. The input at location 3 has no
  // matching output in the vertex stage, which shows only when the two are linked.
  auto library = device_->newLibraryWithSource(mismatched, error);
  ASSERT_TRUE(library) << error;
  RenderPipelineDescriptor descriptor;
  descriptor.vertexFunction = library->makeFunction("quad_vertex");
  descriptor.fragmentFunction = library->makeFunction("needs_missing_input");
  // Emptied so that the check below proves that this failure wrote a text of its own.
  error.clear();
  auto pipeline = device_->newRenderPipelineState(descriptor, error);
  EXPECT_FALSE(pipeline);
  EXPECT_FALSE(error.empty());

  // Wrong stages are refused before GL sees them.
  descriptor.fragmentFunction = library->makeFunction("quad_vertex");
  EXPECT_FALSE(device_->newRenderPipelineState(descriptor, error));
  EXPECT_FALSE(device_->newComputePipelineState(library->makeFunction("quad_vertex"), error));
  // The three are the failed link, the vertex function given as fragment, and the vertex function
  // given as kernel. The earlier compile failure is not among them, because takeValidation above
  // already removed it.
  EXPECT_EQ(reports_.takeValidation(ValidationCode::PipelineBuildFailed), 3);
}

// A pass ends without waiting for the GPU only when its programs cannot
// store to memory: a block counts as read only where its declaration says
// so, in whichever stage declares it.
TEST_F(ShaderLibraryTest, StorageBlocksAreReadOnlyWhereTheirDeclarationSaysSo) {
  struct Case {
    const char* name;
    const char* vertexBlock;  // the vertex stage declares and reads it, unless empty
    const char* fragmentBlocks;
    const char* fragmentBody;
    bool readOnly;  // the block at binding 16
  };
  const char* const readonlyColour = "layout(std430, binding = 16) readonly buffer Colour { vec4 colour; };";
  const char* const plainColour = "layout(std430, binding = 16) buffer Colour { vec4 colour; };";
  const char* const reads = "result = colour;";
  // A block without a qualifier counts as writable even if the shader only reads it, since the
  // declaration decides and not the use. In the last case ColourTable is writable and its name
  // starts with "Colour"; matching names by prefix would give the block at binding 16 the wrong
  // answer.
  const Case cases[] = {
      {"readonly", "", readonlyColour, reads, true},
      {"restrict readonly", "",
       "layout(std430, binding = 16) restrict readonly buffer Colour { vec4 colour; };", reads, true},
      {"no qualifier", "", plainColour, reads, false},
      {"writeonly", "", "layout(std430, binding = 16) writeonly buffer Colour { vec4 colour; };",
       "colour = vec4(1.0); result = vec4(1.0);", false},
      {"readonly, read by the vertex stage only", readonlyColour, "", "result = vec4(1.0);", true},
      {"another block's name begins with its own", "",
       "layout(std430, binding = 16) readonly buffer Colour { vec4 colour; };\n"
       "layout(std430, binding = 17) buffer ColourTable { vec4 table; };",
       "result = colour + table;", true},
  };
  for (const Case& c : cases) {
    // The vertex shader that declares the block has to use it too. Multiplying colour.x by zero
    // does so without moving the corners of the quad.
    const std::string vertex = *c.vertexBlock ? std::string(c.vertexBlock) + R"(
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  gl_Position = vec4(corner * 2.0 - 1.0, colour.x * 0.0, 1.0);
}
)"
                                              : R"(
void main() { gl_Position = vec4(vec2(gl_VertexID & 1, gl_VertexID >> 1) * 2.0 - 1.0, 0.0, 1.0); }
)";
    // Both vertex texts end in a line break, so the fragment marker starts on a line of its own.
    const std::string file = "//! vertex block_vertex\n" + vertex + "//! fragment block_fragment\n" +
                             c.fragmentBlocks + "\nlayout(location = 0) out vec4 result;\nvoid main() { " +
                             c.fragmentBody + " }\n";
    std::string error;
    auto library = device_->newLibraryWithSource(file, error);
    ASSERT_TRUE(library) << c.name << ": " << error;
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library->makeFunction("block_vertex");
    descriptor.fragmentFunction = library->makeFunction("block_fragment");
    auto pipeline = device_->newRenderPipelineState(descriptor, error);
    ASSERT_TRUE(pipeline) << c.name << ": " << error;
    const auto& blocks = pipeline->programInfo().storageBlocks;
    // The map is keyed by binding. The check must stop the test when 16 is absent, as at() would
    // throw.
    ASSERT_TRUE(blocks.count(16)) << c.name;
    EXPECT_EQ(blocks.at(16).readOnly, c.readOnly) << c.name;
  }
}
