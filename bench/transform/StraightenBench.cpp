// The layer straightening pass at 0.2 rad beside OpenCV's bilinear warpAffine
// of the same turn and enlargement on all cores, from a 3 MP layer to a 24 MP
// one (6000 x 4000), and the floors under the pass on this machine's GPU: the
// same quad drawn with a fragment that only stores a colour, and with one that
// reads the layer's nearest texel instead of the bilinear sample.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/ShaderLibrary.h"
#include "transform/KPImageStraightner.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr float kAngle = 0.2f;

void layerSizes(benchmark::internal::Benchmark* bench) {
  for (const auto& [width, height] : {std::pair{2000, 1500}, {3000, 2000}, {4032, 3024}, {6000, 4000}}) {
    bench->Args({std::int64_t{width}, std::int64_t{height}});
  }
}

cv::Mat picture(int width, int height) {
  cv::Mat mat(height, width, CV_8UC4);
  cv::RNG rng{7};
  rng.fill(mat, cv::RNG::UNIFORM, 0, 256);
  return mat;
}

// The layer as an image on the GPU and a target of its size.
struct Straightening {
  std::shared_ptr<KPMetalImage> layer;
  std::shared_ptr<KPMetalImage> target;
};

Straightening straightening(int width, int height) {
  const cv::Mat source = picture(width, height);
  oZImage image(width, height);
  std::copy(source.data, source.data + source.total() * 4, image.getPixelY(0, 0));
  return {KPMetalImage::createWithImage(image),
          KPMetalImage::createWithSize({double(width), double(height)})};
}

// `pass` draws once and waits for the GPU; once untimed, so that the programs
// are built.
template <typename Pass>
void timePasses(benchmark::State& state, Pass pass) {
  pass();
  for (auto _ : state) pass();
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_StraightenLayer(benchmark::State& state) {
  const Straightening scene = straightening(int(state.range(0)), int(state.range(1)));
  KPImageStraightner straightener;
  timePasses(state, [&] {
    straightener.straightenImageAtAngleOnTarget(scene.layer, kAngle, scene.target);
    straightener.waitUntilIdle();
  });
}
BENCHMARK(BM_StraightenLayer)->Apply(layerSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fragment stages for the pass's own vertex stage ("straightner_vertex_shader").
// The nearest texel is clamped into the layer, as the edge texel is what the
// clamped bilinear sample reads at a coordinate of 1.
constexpr const char* kFloorShaders = R"(
//! fragment straighten_store_floor_fragment
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(0.25, 0.5, 0.75, 1.0); }

//! fragment straighten_nearest_floor_fragment
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  ivec2 size = textureSize(sourceTexture, 0);
  fragColor = texelFetch(sourceTexture, clamp(ivec2(floor(texCoord * vec2(size))), ivec2(0), size - 1), 0);
}
)";

// Null with the reason in `error`.
std::shared_ptr<plat::gpu::RenderPipelineState> floorPipeline(const KPMetalContext& context,
                                                              const std::string& fragment,
                                                              std::string& error) {
  if (!context.device()) {
    error = "no GPU device";
    return nullptr;
  }
  static const std::string sourceError = [&] {
    std::string message;
    context.library()->addSource("straighten_floors.glsl", kFloorShaders, message);
    return message;
  }();
  if (!sourceError.empty()) {
    error = sourceError;
    return nullptr;
  }
  return kppass::makeRenderPipeline(context, {"StraightenFloor", "straightner_vertex_shader", fragment},
                                    error);
}

// The pass's quad, matrix, target and wait, with a fragment stage of the
// above; the layer is bound when that stage reads it.
void straightenFloor(benchmark::State& state, const std::string& fragment, bool readsLayer) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pipeline = floorPipeline(*context, fragment, error);
  if (!pipeline) return state.SkipWithError(error.c_str());
  const Straightening scene = straightening(int(state.range(0)), int(state.range(1)));
  const auto matrix =
      KPImageStraightner::computeTransformMatrixForAngle(scene.layer->size(), kAngle).convertToMetal();
  const auto& corners = KPImageStraightner::kCorners;
  const auto& coordinates = KPImageStraightner::kTextureCoordinates;
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment = {scene.target->texture(), plat::gpu::LoadAction::Clear, {0, 0, 0, 0}};
  timePasses(state, [&] {
    auto commandBuffer = context->newCommandBuffer();
    if (auto encoder = commandBuffer->renderCommandEncoder(pass)) {
      encoder->setRenderPipelineState(pipeline);
      encoder->setVertexBytes(corners.data(), sizeof(corners), 0);
      encoder->setVertexBytes(coordinates.data(), sizeof(coordinates), 1);
      encoder->setVertexBytes(matrix.data(), sizeof(matrix), 2);
      if (readsLayer) encoder->setFragmentTexture(scene.layer->texture(), 0);
      encoder->drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
      encoder->endEncoding();
    }
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  });
}

// Rasterising the quad and storing every pixel, nothing read.
void BM_StraightenLayer_StoreFloor(benchmark::State& state) {
  straightenFloor(state, "straighten_store_floor_fragment", false);
}
BENCHMARK(BM_StraightenLayer_StoreFloor)->Apply(layerSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One texel read per pixel, unfiltered, where the pass filters four.
void BM_StraightenLayer_NearestFloor(benchmark::State& state) {
  straightenFloor(state, "straighten_nearest_floor_fragment", true);
}
BENCHMARK(BM_StraightenLayer_NearestFloor)->Apply(layerSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same turn by θ about the centre and enlargement by 1/k, bilinear.
void BM_StraightenLayer_Reference(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const cv::Mat source = picture(width, height);
  cv::Mat destination(source.size(), source.type());
  const double scale =
      KPImageStraightner::getScaleForAngleWithInputSize(kAngle, {double(width), double(height)});
  const cv::Mat turn =
      cv::getRotationMatrix2D(cv::Point2f(width / 2.0f, height / 2.0f), kAngle * 180.0 / CV_PI, scale);
  cv::setNumThreads(-1);
  for (auto _ : state) {
    cv::warpAffine(source, destination, turn, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(destination.data);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_StraightenLayer_Reference)->Apply(layerSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
