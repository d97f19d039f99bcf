// The colour tools' frame taken apart at 4096 x 4096: the floor pass (one
// big triangle, one unfiltered read of the input, one write, no load of the
// target) and the same pass with one step of the filter projector's frame
// added at a time, then all of them, then the projector itself drawing its
// default program texel for texel (canvas and projected placement). Each
// pass is waited for on every iteration; the difference between a step and
// the floor is that step's price on this GPU.
//
// Steps: a target made for shader writes too; a cleared target; the canvas
// quad as a four-vertex strip read from buffers; sampler objects bound on
// the units; the bounds check of the layer's coordinate; the alpha scaled
// by a constant; the alpha scaled by the base uniforms' opacity (a storage
// buffer read per pixel). Then what a table tool's own work costs at least:
// one and three lookups into a 256-entry table (an identity table, so the
// output is still the input), the least a pass that looks each channel up
// in a table can cost on top of the floor; and one lookup at the mean of the
// channels (its column found with one multiply and add), moved back by the
// entry's difference from the mean: what a tool that maps each pixel through
// a ramp at its mean, as Colour map does, costs at least, without the frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/oZImage.h"
#include "gpu/KPFilterProjector.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPTexelAlignedInput.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "support/FilterPassTiming.h"

namespace {

using namespace plat::gpu;

constexpr int kSide = 4096;

const std::shared_ptr<KPMetalImage>& frameInput() {
  static const std::shared_ptr<KPMetalImage> image = [] {
    oZImage pixels(kSide, kSide);
    uint32_t state = 12345;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        state = state * 1664525u + 1013904223u;
        uint8_t* p = pixels.getPixelY(x, y);
        p[0] = uint8_t(state >> 24);
        p[1] = uint8_t(state >> 16);
        p[2] = uint8_t(state >> 8);
        p[3] = 255;
      }
    }
    return KPMetalImage::createWithImage(pixels);
  }();
  return image;
}

// Whether `target` holds the input, each channel within one level, as it
// is or upside down (the floor's big triangle puts texture row 0 at the
// bottom of the target): the timed pass drew.
bool holdsInput(const std::shared_ptr<KPMetalImage>& target) {
  const auto got = target->getPixelRepresentation();
  const auto want = frameInput()->getPixelRepresentation();
  if (!got || !want) return false;
  const auto matches = [&](bool flipped) {
    for (int y = 0; y < kSide; y += 97) {
      for (int x = 0; x < kSide; x += 89) {
        const uint8_t* a = got->getPixelY(x, flipped ? kSide - 1 - y : y);
        const uint8_t* b = want->getPixelY(x, y);
        for (int k = 0; k < 4; ++k) {
          if (std::abs(int(a[k]) - int(b[k])) > 1) return false;
        }
      }
    }
    return true;
  };
  return matches(false) || matches(true);
}

struct Step {
  bool strip = false;     // the canvas quad from buffers, else one big triangle
  bool clear = false;     // the target cleared before drawing
  bool rwTarget = false;  // a target made for shader writes as well
  bool samplers = false;  // unfiltered sampler objects on every unit
  bool uniforms = false;  // the base uniforms bound at fragment buffer 0
  bool table = false;     // the identity table bound at texture 1
  std::string body = "fragColor = texture(inputTexture, texCoord);";
  std::string declarations;
};

constexpr const char* kBigTriangle = R"(
//! vertex frame_vertex
layout(location = 0) out vec2 texCoord;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
  texCoord = corner * 0.5 + 0.5;
}
)";

constexpr const char* kStrip = R"(
//! vertex frame_vertex
layout(std430, binding = 0) readonly buffer FramePositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer FrameCoords { vec2 coords[]; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = coords[gl_VertexID];
}
)";

const std::string kBoundsCheck = R"(
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  })";
const std::string kConstantAlpha =
    "vec4 c = texture(inputTexture, texCoord); fragColor = vec4(c.rgb, c.a * 0.999);";
const std::string kUniformAlpha =
    "vec4 c = texture(inputTexture, texCoord); fragColor = vec4(c.rgb, c.a * layerAlpha);";
const std::string kTableDeclaration = "layout(binding = 1) uniform sampler2D lookupTable;";
const std::string kOneLookup = R"(
  vec4 c = texture(inputTexture, texCoord);
  int level = int(c.r * 255.0 + 0.5);
  fragColor = vec4(texelFetch(lookupTable, ivec2(level, 0), 0).r, c.gba);)";
const std::string kThreeLookups = R"(
  vec4 c = texture(inputTexture, texCoord);
  ivec3 level = ivec3(c.rgb * 255.0 + 0.5);
  fragColor = vec4(texelFetch(lookupTable, ivec2(level.r, 0), 0).r, texelFetch(lookupTable, ivec2(level.g, 0), 0).g,
                   texelFetch(lookupTable, ivec2(level.b, 0), 0).b, c.a);)";

const std::string kMeanLookup = R"(
  vec4 c = texture(inputTexture, texCoord);
  float sum = c.r + c.g + c.b;
  vec4 entry = texelFetch(lookupTable, ivec2(int(clamp(sum * 85.0 + 0.5, 0.5, 255.5)), 0), 0);
  fragColor = vec4(c.rgb + (entry.rgb - sum * (1.0 / 3.0)), c.a * entry.a);)";

// Entry i holds level i in every channel.
const std::shared_ptr<KPMetalImage>& identityTable() {
  static const std::shared_ptr<KPMetalImage> table = [] {
    oZImage entries(256, 1);
    for (int i = 0; i < 256; ++i) {
      uint8_t* p = entries.getPixelY(i, 0);
      p[0] = p[1] = p[2] = uint8_t(i);
      p[3] = 255;
    }
    return KPMetalImage::createWithImage(entries);
  }();
  return table;
}

const std::string kBaseUniforms = R"(
layout(std430, binding = 16) readonly buffer FrameUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};)";

void timeStep(benchmark::State& state, const Step& step) {
  const auto context = KPMetalContext::defaultContext();
  const auto device = context->device();
  if (!device) return state.SkipWithError("no GPU device");
  const std::string source =
      std::string(step.strip ? kStrip : kBigTriangle) + fmt::format(R"(
//! fragment frame_fragment
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
{}
void main() {{
{}
}}
)",
                                                                    step.declarations, step.body);
  std::string error;
  const auto library = device->newLibraryWithSource(source, error);
  if (!library) return state.SkipWithError(error.c_str());
  RenderPipelineDescriptor descriptor;
  descriptor.label = "frame step";
  descriptor.vertexFunction = library->makeFunction("frame_vertex");
  descriptor.fragmentFunction = library->makeFunction("frame_fragment");
  descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
  const auto pipeline = device->newRenderPipelineState(descriptor, error);
  if (!pipeline) return state.SkipWithError(error.c_str());
  const auto positions =
      device->newBuffer(KPFilterProjector::kProjectedQuad.data(), sizeof(KPFilterProjector::kProjectedQuad));
  const auto coords = device->newBuffer(KPFilterProjector::kTextureCoordinates.data(),
                                        sizeof(KPFilterProjector::kTextureCoordinates));
  const float uniformWords[8] = {1, 0, kSide, kSide, 1.0f / kSide, 1.0f / kSide, 0, 0};
  const auto uniforms = device->newBuffer(uniformWords, sizeof(uniformWords));
  const auto sampler = device->newSamplerState(SamplerDescriptor{});
  const auto& input = frameInput();
  const auto target =
      step.rwTarget ? KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage)
                    : KPMetalImage::createWithSize(input->size());
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = target->texture();
    pass.colorAttachment.loadAction = step.clear ? LoadAction::Clear : LoadAction::DontCare;
    auto encoder = commandBuffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    if (step.strip) {
      encoder->setVertexBuffer(positions, 0, 0);
      encoder->setVertexBuffer(coords, 0, 1);
    }
    if (step.uniforms) encoder->setFragmentBuffer(uniforms, 0, 0);
    encoder->setFragmentTexture(input->texture(), 0);
    if (step.table) encoder->setFragmentTexture(identityTable()->texture(), 1);
    if (step.samplers) {
      for (uint32_t unit = 0; unit < kMaxFragmentTextures; ++unit)
        encoder->setFragmentSamplerState(sampler, unit);
    }
    encoder->drawPrimitives(step.strip ? PrimitiveType::TriangleStrip : PrimitiveType::Triangle, 0,
                            step.strip ? 4 : 3);
    encoder->endEncoding();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  if (!holdsInput(target)) return state.SkipWithError("the pass did not draw the input");
  for (auto _ : state) run();
}

// The projector's default program (the frame alone), read unfiltered as a
// texel-aligned tool reads it.
class FrameOnlyPass : public KPFilterProjector, public KPTexelAlignedInput {
 public:
  explicit FrameOnlyPass(bool projected) : projected_(projected) {}
  bool isTypeProjected() const override { return projected_; }

 private:
  bool projected_;
};

void timeProjectorFrame(benchmark::State& state, bool projected) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  const auto pass = KPFilterProjector::create<FrameOnlyPass>(projected);
  benchpass::timeApplyingPass(state, *pass, frameInput(), holdsInput);
}

Step with(void (*change)(Step&)) {
  Step step;
  change(step);
  return step;
}

[[maybe_unused]] const bool registered = [] {
  const std::vector<std::pair<std::string, Step>> steps{
      {"Floor", Step{}},
      {"WritableTarget", with([](Step& s) { s.rwTarget = true; })},
      {"Cleared", with([](Step& s) { s.clear = true; })},
      {"QuadStrip", with([](Step& s) { s.strip = true; })},
      {"Samplers", with([](Step& s) { s.samplers = true; })},
      {"BoundsCheck", with([](Step& s) { s.body = kBoundsCheck + "\n" + s.body; })},
      {"ConstantAlpha", with([](Step& s) { s.body = kConstantAlpha; })},
      {"UniformAlpha", with([](Step& s) {
         s.body = kUniformAlpha;
         s.declarations = kBaseUniforms;
         s.uniforms = true;
       })},
      {"AllSteps", with([](Step& s) {
         s = Step{true, true, true, true, true, false, kBoundsCheck + "\n" + kUniformAlpha, kBaseUniforms};
       })},
      {"OneLookup", with([](Step& s) {
         s.body = kOneLookup;
         s.declarations = kTableDeclaration;
         s.table = true;
       })},
      {"ThreeLookups", with([](Step& s) {
         s.body = kThreeLookups;
         s.declarations = kTableDeclaration;
         s.table = true;
       })},
      {"MeanLookup", with([](Step& s) {
         s.body = kMeanLookup;
         s.declarations = kTableDeclaration;
         s.table = true;
       })},
  };
  for (const auto& [name, step] : steps) {
    benchmark::RegisterBenchmark(("BM_ColourToolFrame/" + name).c_str(),
                                 [step = step](benchmark::State& s) { timeStep(s, step); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("BM_ColourToolFrame/ProjectorCanvas",
                               [](benchmark::State& s) { timeProjectorFrame(s, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ColourToolFrame/ProjectorProjected",
                               [](benchmark::State& s) { timeProjectorFrame(s, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
