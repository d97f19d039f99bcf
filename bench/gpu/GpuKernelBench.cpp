// GPU kernels against the CPU work they replace, on this machine's GPU
// (llvmpipe on CI). Compare each pair only within one run.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <memory>
#include <vector>

#include "MemoryBound.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/Morphology.h"

namespace {

using namespace plat::gpu;

constexpr int kSide = 2048;
constexpr int kLayers = 16;

cv::Mat picture(int seed) {
  cv::Mat mat(kSide, kSide, CV_8UC4);
  cv::RNG rng{uint64_t(seed)};
  rng.fill(mat, cv::RNG::UNIFORM, 0, 256);
  return mat;
}

std::shared_ptr<Texture> upload(const std::shared_ptr<Device>& device, const cv::Mat& mat) {
  TextureDescriptor descriptor;
  descriptor.width = uint32_t(mat.cols);
  descriptor.height = uint32_t(mat.rows);
  descriptor.usage = TextureUsage::ShaderRead | TextureUsage::ShaderWrite | TextureUsage::RenderTarget;
  auto texture = device->newTexture(descriptor);
  if (texture && !mat.empty())
    texture->replaceRegion({0, 0, descriptor.width, descriptor.height}, mat.data, mat.step[0]);
  return texture;
}

template <typename Encode>
void runOnGpu(benchmark::State& state, Encode encode) {
  auto device = Device::systemDefault();
  if (!device) {
    state.SkipWithError("no GPU device");
    return;
  }
  auto queue = device->commandQueue();
  // Programs are built on first use; keep that out of the timing.
  auto warmUp = queue->commandBuffer();
  encode(warmUp);
  warmUp->commit();
  warmUp->waitUntilCompleted();
  for (auto _ : state) {
    auto commandBuffer = queue->commandBuffer();
    encode(commandBuffer);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  }
}

std::vector<float> probeOf(const cv::Mat& element) {
  std::vector<float> probe;
  for (int y = 0; y < element.rows; ++y) {
    for (int x = 0; x < element.cols; ++x) probe.push_back(element.at<uint8_t>(y, x) ? 0.0f : 1.0f);
  }
  return probe;
}

void BM_GaussianBlur(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  auto source = upload(device, picture(1));
  auto destination = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  GaussianBlur blur(device, 20.0f);
  runOnGpu(state, [&](auto& commandBuffer) { blur.encode(commandBuffer, source, destination); });
}

void BM_GaussianBlur_Reference(benchmark::State& state) {
  const cv::Mat source = picture(1);
  cv::Mat destination;
  for (auto _ : state)
    cv::GaussianBlur(source, destination, cv::Size(0, 0), 20.0, 20.0, cv::BORDER_REPLICATE);
}

const char* const kCompositeSource = R"(
//! vertex composite_vertex
layout(location = 0) out vec2 texCoord;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  texCoord = corner;
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
//! fragment composite_fragment
layout(binding = 0) uniform sampler2D layers[16];
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 result;
void main() {
  vec4 composite = texture(layers[0], texCoord);
  for (int i = 1; i < 16; ++i) {
    vec4 layer = texture(layers[i], texCoord);
    // Screen blend, composited over with the layer's alpha.
    vec3 screen = 1.0 - (1.0 - composite.rgb) * (1.0 - layer.rgb);
    composite.rgb = mix(composite.rgb, screen, layer.a);
    composite.a = layer.a + composite.a * (1.0 - layer.a);
  }
  result = composite;
}
)";

void BM_Composite16Layers(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  std::vector<std::shared_ptr<Texture>> layers;
  for (int i = 0; i < kLayers; ++i) layers.push_back(upload(device, picture(10 + i)));
  auto target = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  std::string error;
  auto library = device->newLibraryWithSource(kCompositeSource, error);
  if (!library) return state.SkipWithError(error.c_str());
  RenderPipelineDescriptor descriptor;
  descriptor.vertexFunction = library->makeFunction("composite_vertex");
  descriptor.fragmentFunction = library->makeFunction("composite_fragment");
  auto pipeline = device->newRenderPipelineState(descriptor, error);
  if (!pipeline) return state.SkipWithError(error.c_str());
  runOnGpu(state, [&](auto& commandBuffer) {
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = target;
    auto encoder = commandBuffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    for (uint32_t i = 0; i < kLayers; ++i) encoder->setFragmentTexture(layers[i], i);
    encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
  });
}

// The memory-bandwidth bound: read every layer once, write the result once.
void BM_Composite16Layers_Reference(benchmark::State& state) {
  std::vector<cv::Mat> layers;
  std::vector<const uint8_t*> views;
  for (int i = 0; i < kLayers; ++i) layers.push_back(picture(10 + i));
  for (const auto& layer : layers) views.push_back(layer.data);
  cv::Mat result(kSide, kSide, CV_8UC4);
  for (auto _ : state) {
    benchbound::readEveryLayerOnce(views, result.data, result.total() * 4);
    benchmark::DoNotOptimize(result.data);
  }
}

void dilateOnGpu(benchmark::State& state, int shape) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  auto source = upload(device, picture(2));
  auto destination = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  auto kernel = Morphology::create(device, Morphology::Operation::Dilate, 83, 83,
                                   probeOf(cv::getStructuringElement(shape, cv::Size(83, 83))));
  runOnGpu(state, [&](auto& commandBuffer) { kernel->encode(commandBuffer, source, destination); });
}

void dilateOnCpu(benchmark::State& state, int shape) {
  const cv::Mat source = picture(2);
  const cv::Mat element = cv::getStructuringElement(shape, cv::Size(83, 83));
  cv::Mat destination;
  for (auto _ : state) cv::dilate(source, destination, element);
}

void BM_DilateSquare83(benchmark::State& state) {
  dilateOnGpu(state, cv::MORPH_RECT);
}
void BM_DilateSquare83_Reference(benchmark::State& state) {
  dilateOnCpu(state, cv::MORPH_RECT);
}
void BM_DilateDisc83(benchmark::State& state) {
  dilateOnGpu(state, cv::MORPH_ELLIPSE);
}
void BM_DilateDisc83_Reference(benchmark::State& state) {
  dilateOnCpu(state, cv::MORPH_ELLIPSE);
}

}  // namespace

BENCHMARK(BM_GaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_GaussianBlur_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Composite16Layers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Composite16Layers_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DilateSquare83)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DilateSquare83_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DilateDisc83)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DilateDisc83_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
