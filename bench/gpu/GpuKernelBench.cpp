// GPU kernels against the CPU work they replace, on this machine's GPU
// (llvmpipe on CI). Compare each pair only within one run.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "MemoryBound.h"
#include "core/RowBands.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DistanceTransform.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/ImageHistogram.h"
#include "platform/gpu/LanczosScale.h"
#include "platform/gpu/Morphology.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"
#include "support/BenchMain.h"

namespace {

using namespace plat::gpu;

// Every full-size RGBA picture here is 2048 x 2048 x 4 bytes, which is 16 MiB.
constexpr int kSide = 2048;
// Must agree with the 16 written into kCompositeSource, both as the sampler array's size and as
// the loop's end.
constexpr int kLayers = 16;

// The seed fixes the pixels, so a kernel and its reference that pass the same seed work on the
// same image. The upper bound of fill is exclusive, giving bytes from 0 to 255, alpha included.
cv::Mat picture(int seed) {
  cv::Mat mat(kSide, kSide, CV_8UC4);
  cv::RNG rng{uint64_t(seed)};
  rng.fill(mat, cv::RNG::UNIFORM, 0, 256);
  return mat;
}

// The format must fit the matrix's element size, since the rows are handed over as raw bytes:
// CV_8UC4 with the default, CV_8UC1 with R8Unorm, CV_16FC1 with R16Float. Returns null when the
// texture can't be made.
std::shared_ptr<Texture> upload(const std::shared_ptr<Device>& device, const cv::Mat& mat,
                                PixelFormat format = PixelFormat::RGBA8Unorm) {
  TextureDescriptor descriptor;
  descriptor.width = uint32_t(mat.cols);
  descriptor.height = uint32_t(mat.rows);
  descriptor.pixelFormat = format;
  // One set of usages for all callers: the same helper makes the sampled sources, the kernels'
  // destinations and the render targets of drawOnGpu.
  descriptor.usage = TextureUsage::ShaderRead | TextureUsage::ShaderWrite | TextureUsage::RenderTarget;
  auto texture = device->newTexture(descriptor);
  if (texture && !mat.empty())
    texture->replaceRegion({0, 0, descriptor.width, descriptor.height}, mat.data, mat.step[0]);
  return texture;
}

// Process CPU time per iteration (every thread: the software GPU's and
// OpenCV's included): on a loaded machine it shows the work done where wall
// time also shows the waiting.
class CpuTimePerIteration {
 public:
  // The clock starts here, so construct this after all set-up and directly before the timing loop.
  // The destructor reads it again when the scope ends.
  explicit CpuTimePerIteration(benchmark::State& state) : state_(state), start_(processCpuSeconds()) {}
  ~CpuTimePerIteration() {
    // The loop never ran, so there is nothing to divide by.
    if (state_.iterations() == 0) return;
    // Seconds to milliseconds per iteration: 3 s of CPU time over 100 iterations gives 30. With
    // several busy threads this can exceed the wall time.
    state_.counters["cpu_ms"] = (processCpuSeconds() - start_) * 1e3 / double(state_.iterations());
  }
  CpuTimePerIteration(const CpuTimePerIteration&) = delete;
  CpuTimePerIteration& operator=(const CpuTimePerIteration&) = delete;

 private:
  static double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
  }
  benchmark::State& state_;
  double start_;
};

// Times whatever `encode` records into a command buffer. It is called once for the warm-up and
// then once per iteration, so it must be repeatable. Objects it captures need to be built before
// this call to stay out of the timing.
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
  // Created only after the warm-up has completed, so that the CPU time of building programs is not
  // counted either.
  CpuTimePerIteration cpu(state);
  for (auto _ : state) {
    auto commandBuffer = queue->commandBuffer();
    encode(commandBuffer);
    commandBuffer->commit();
    // Waiting inside the loop makes each iteration cover recording, submission and the GPU's work,
    // and keeps command buffers from piling up.
    commandBuffer->waitUntilCompleted();
  }
}

// Flattens a structuring element row by row into the weights Morphology takes: 0 inside the shape,
// 1 outside. A 3 x 3 ellipse is a cross in OpenCV, so it becomes 1 0 1, 0 0 0, 1 0 1.
std::vector<float> probeOf(const cv::Mat& element) {
  std::vector<float> probe;
  for (int y = 0; y < element.rows; ++y) {
    for (int x = 0; x < element.cols; ++x) probe.push_back(element.at<uint8_t>(y, x) ? 0.0f : 1.0f);
  }
  return probe;
}

// One draw of a program of `source` over the whole target, sampling
// `textures` at indices 0, 1, ...
void drawOnGpu(benchmark::State& state, const std::shared_ptr<Device>& device, const char* source,
               const std::shared_ptr<Texture>& target, const std::vector<std::shared_ptr<Texture>>& textures,
               PrimitiveType primitive, uint32_t vertexCount) {
  std::string error;
  auto library = device->newLibraryWithSource(source, error);
  if (!library) return state.SkipWithError(error.c_str());
  RenderPipelineDescriptor descriptor;
  // Both shader sources name their stages this way in their `//!` lines; a new source for
  // drawOnGpu has to do the same.
  descriptor.vertexFunction = library->makeFunction("pass_vertex");
  descriptor.fragmentFunction = library->makeFunction("pass_fragment");
  auto pipeline = device->newRenderPipelineState(descriptor, error);
  if (!pipeline) return state.SkipWithError(error.c_str());
  // The pipeline above is made once, while the pass and encoder are made afresh for each command
  // buffer. Capturing by reference works because runOnGpu waits for every buffer before it
  // returns.
  runOnGpu(state, [&](auto& commandBuffer) {
    RenderPassDescriptor pass;
    pass.colorAttachment.texture = target;
    auto encoder = commandBuffer->renderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    // The index is the shader's binding. A sampler array at binding 0 takes consecutive bindings,
    // so layers[5] reads textures[5].
    for (uint32_t i = 0; i < textures.size(); ++i) encoder->setFragmentTexture(textures[i], i);
    encoder->drawPrimitives(primitive, 0, vertexCount);
    encoder->endEncoding();
  });
}

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3): one oversized triangle that covers
// the whole target without a diagonal seam. texelFetch reads the texel at the fragment's own
// position, unfiltered, so source and target need the same size.
const char* const kCopySource = R"(
//! vertex pass_vertex
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}
//! fragment pass_fragment
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 result;
void main() { result = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
)";

// The least any full-image pass costs: one read and one write of each pixel.
void BM_PassFloor(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  auto source = upload(device, picture(3));
  auto destination = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  drawOnGpu(state, device, kCopySource, destination, {source}, PrimitiveType::Triangle, 3);
}

// The same bytes copied on every core.
void BM_PassFloor_Reference(benchmark::State& state) {
  const cv::Mat source = picture(3);
  cv::Mat destination(source.size(), source.type());
  const int rows = source.rows;
  CpuTimePerIteration cpu(state);
  for (auto _ : state) {
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
      // One copy for the whole range of rows, which relies on both matrices being continuous with
      // equal steps, as freshly allocated ones of the same size and type are.
      std::memcpy(destination.ptr(range.start), source.ptr(range.start),
                  source.step[0] * size_t(range.size()));
    });
    // Keeps the compiler from dropping copies whose result nobody reads.
    benchmark::DoNotOptimize(destination.data);
  }
}

// Sigma in the sweep argument.
void BM_GaussianBlur(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  auto source = upload(device, picture(1));
  auto destination = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  // Built once per sigma, before the timing starts; only encode runs in the loop.
  GaussianBlur blur(device, float(state.range(0)));
  runOnGpu(state, [&](auto& commandBuffer) { blur.encode(commandBuffer, source, destination); });
}

// Size(0, 0) lets OpenCV derive the kernel from sigma: for 8-bit images about six sigma plus one,
// made odd, so sigma 4 gives 25 taps. The destination is allocated by the first iteration and
// reused by the later ones.
void BM_GaussianBlur_Reference(benchmark::State& state) {
  const cv::Mat source = picture(1);
  const double sigma = double(state.range(0));
  cv::Mat destination;
  CpuTimePerIteration cpu(state);
  for (auto _ : state)
    cv::GaussianBlur(source, destination, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
}

// Four strip vertices span the target, with y flipped so that texCoord (0, 0) falls on clip
// position (-1, 1). Layer 0 is the base and the other 15 are blended over it in order. For
// example, 0.5 screened with 0.5 gives 0.75, and a layer alpha of 0.5 mixes that to 0.625.
const char* const kCompositeSource = R"(
//! vertex pass_vertex
layout(location = 0) out vec2 texCoord;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  texCoord = corner;
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
//! fragment pass_fragment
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
  // Seeds 10 to 25, the same as in the reference.
  for (int i = 0; i < kLayers; ++i) layers.push_back(upload(device, picture(10 + i)));
  auto target = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  drawOnGpu(state, device, kCompositeSource, target, layers, PrimitiveType::TriangleStrip, 4);
}

// The memory-bandwidth bound: read every layer once, write the result once.
void BM_Composite16Layers_Reference(benchmark::State& state) {
  std::vector<cv::Mat> layers;
  std::vector<const uint8_t*> views;
  for (int i = 0; i < kLayers; ++i) layers.push_back(picture(10 + i));
  // The views only borrow the pixels, so `layers` has to outlive the loop below.
  for (const auto& layer : layers) views.push_back(layer.data);
  cv::Mat result(kSide, kSide, CV_8UC4);
  CpuTimePerIteration cpu(state);
  for (auto _ : state) {
    benchbound::readEveryLayerOnce(views, result.data, result.total() * 4);
    benchmark::DoNotOptimize(result.data);
  }
}

// Kernel side in the sweep argument.
void dilateOnGpu(benchmark::State& state, int shape) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  const int side = int(state.range(0));
  auto source = upload(device, picture(2));
  auto destination = upload(device, cv::Mat(kSide, kSide, CV_8UC4, cv::Scalar::all(0)));
  // The probe holds side * side values in row order, matching the width and height passed before
  // it.
  auto kernel = Morphology::create(device, Morphology::Operation::Dilate, uint32_t(side), uint32_t(side),
                                   probeOf(cv::getStructuringElement(shape, cv::Size(side, side))));
  runOnGpu(state, [&](auto& commandBuffer) { kernel->encode(commandBuffer, source, destination); });
}

// OpenCV's dilate in row bands over every core.
void dilateOnCpu(benchmark::State& state, int shape) {
  const int side = int(state.range(0));
  const cv::Mat source = picture(2);
  const cv::Mat element = cv::getStructuringElement(shape, cv::Size(side, side));
  const rowbands::Filter dilate = [&](const cv::Mat& in, cv::Mat& out) { cv::dilate(in, out, element); };
  cv::Mat destination;
  // Runs once before timing: bands that handled their edges wrongly would be timing different
  // work, so a mismatch skips the benchmark.
  if (!rowbands::bandsMatchOneCall(source, destination, dilate))
    return state.SkipWithError("the banded dilation differs from one call");
  CpuTimePerIteration cpu(state);
  for (auto _ : state) rowbands::filterInRowBands(source, destination, dilate);
}

void BM_DilateSquare(benchmark::State& state) {
  dilateOnGpu(state, cv::MORPH_RECT);
}
void BM_DilateSquare_Reference(benchmark::State& state) {
  dilateOnCpu(state, cv::MORPH_RECT);
}
// Unlike the filled square, a disc doesn't split into a row pass and a column pass, so the two
// shapes can cost very differently at the same side.
void BM_DilateDisc(benchmark::State& state) {
  dilateOnGpu(state, cv::MORPH_ELLIPSE);
}
void BM_DilateDisc_Reference(benchmark::State& state) {
  dilateOnCpu(state, cv::MORPH_ELLIPSE);
}

// A mask with scattered discs, as selections and brush strokes leave them.
cv::Mat seeds() {
  cv::Mat mask = cv::Mat::zeros(kSide, kSide, CV_8UC1);
  // A fixed seed, so both distance benchmarks get the same mask. Radii run from 5 to 199; discs
  // may overlap, and those near an edge are cut off by it.
  cv::RNG rng{7};
  for (int i = 0; i < 40; ++i) {
    cv::circle(mask, cv::Point(rng.uniform(0, kSide), rng.uniform(0, kSide)), rng.uniform(5, 200),
               cv::Scalar(255), cv::FILLED);
  }
  return mask;
}

void BM_DistanceTransform(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  auto source = upload(device, seeds(), PixelFormat::R8Unorm);
  // Half floats on both sides: CV_16FC1 and R16Float each take two bytes per pixel.
  auto destination =
      upload(device, cv::Mat(kSide, kSide, CV_16FC1, cv::Scalar::all(0)), PixelFormat::R16Float);
  DistanceTransform transform(device);
  runOnGpu(state, [&](auto& commandBuffer) { transform.encode(commandBuffer, source, destination); });
}

void BM_DistanceTransform_Reference(benchmark::State& state) {
  // OpenCV measures the distance to the nearest zero pixel, so the mask is inverted: discs become
  // 0, the rest 255, and the result is each pixel's distance to the closest disc.
  const cv::Mat background = seeds() == 0;
  cv::Mat distances;
  CpuTimePerIteration cpu(state);
  for (auto _ : state) cv::distanceTransform(background, distances, cv::DIST_L2, cv::DIST_MASK_PRECISE);
}

// Scale in percent in the sweep argument; four lobes, as OpenCV's Lanczos.
int scaledSide(const benchmark::State& state) {
  // Multiplying before dividing keeps the integer arithmetic from losing the fraction: 25 percent
  // gives 512, 50 gives 1024 and 200 gives 4096.
  return int(kSide * state.range(0) / 100);
}

void BM_LanczosScale(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  const int side = scaledSide(state);
  auto source = upload(device, picture(4));
  auto destination = upload(device, cv::Mat(side, side, CV_8UC4, cv::Scalar::all(0)));
  LanczosScale scale(device, 4);
  runOnGpu(state, [&](auto& commandBuffer) { scale.encode(commandBuffer, source, destination); });
}

void BM_LanczosScale_Reference(benchmark::State& state) {
  const int side = scaledSide(state);
  const cv::Mat source = picture(4);
  cv::Mat destination;
  CpuTimePerIteration cpu(state);
  // INTER_LANCZOS4 weighs an 8 x 8 neighbourhood at any scale; it doesn't widen when shrinking.
  // The zero factors are derived from the given size.
  for (auto _ : state) cv::resize(source, destination, cv::Size(side, side), 0, 0, cv::INTER_LANCZOS4);
}

void BM_Histogram(benchmark::State& state) {
  auto device = Device::systemDefault();
  if (!device) return state.SkipWithError("no GPU device");
  auto source = upload(device, picture(5));
  auto histogram = device->newBuffer(ImageHistogram::kHistogramBytes);
  ImageHistogram counter(device);
  // The counts stay in the buffer; copying them back for the CPU is not part of the timed work.
  runOnGpu(state, [&](auto& commandBuffer) { counter.encode(commandBuffer, source, histogram); });
}

using ChannelCounts = std::array<std::array<uint32_t, 256>, 4>;

// The four channels' counts in one pass over the pixels: bands of rows on
// every core, each counting into a table of its own, the tables summed.
void countChannels(const cv::Mat& source, std::vector<ChannelCounts>& bandCounts, ChannelCounts& counts) {
  const int bands = int(bandCounts.size());
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    for (int band = range.start; band < range.end; ++band) {
      // A table per band means no locks or atomics while counting.
      ChannelCounts& own = bandCounts[size_t(band)];
      for (auto& channel : own) channel.fill(0);
      // Integer bounds that leave no gap or overlap: 2048 rows in 3 bands give 0 to 682, 682 to
      // 1365 and 1365 to 2048, each end exclusive.
      for (int y = source.rows * band / bands; y < source.rows * (band + 1) / bands; ++y) {
        const uint8_t* pixel = source.ptr(y);
        for (int x = 0; x < source.cols; ++x, pixel += 4)
          for (size_t c = 0; c < 4; ++c) ++own[c][pixel[c]];
      }
    }
  });
  // Summing waits until parallel_for_ has returned, when every band's table is complete.
  for (auto& channel : counts) channel.fill(0);
  for (const auto& own : bandCounts)
    for (size_t c = 0; c < 4; ++c)
      for (size_t value = 0; value < 256; ++value) counts[c][value] += own[c][value];
}

// What calcHist counts, one channel at a time.
bool countsMatchCalcHist(const cv::Mat& source, const ChannelCounts& counts) {
  const int bins = 256;
  // The upper end is exclusive, so 256 gives each byte value a bin of its own.
  const float range[] = {0, 256};
  const float* ranges = range;
  for (int channel = 0; channel < 4; ++channel) {
    cv::Mat reference;
    cv::calcHist(&source, 1, &channel, cv::Mat(), reference, 1, &bins, &ranges);
    // calcHist returns floats, which are exact up to 2^24; a picture's 4,194,304 pixels stay below
    // that, so comparing for equality is sound.
    for (int value = 0; value < bins; ++value)
      if (uint32_t(reference.at<float>(value)) != counts[size_t(channel)][size_t(value)]) return false;
  }
  return true;
}

void BM_Histogram_Reference(benchmark::State& state) {
  const cv::Mat source = picture(5);
  // At least one band, because countChannels divides by the number of bands.
  std::vector<ChannelCounts> bandCounts(size_t(std::max(1, cv::getNumThreads())));
  ChannelCounts counts{};
  // Checked once outside the timing, which also touches the tables before the loop starts.
  countChannels(source, bandCounts, counts);
  if (!countsMatchCalcHist(source, counts)) return state.SkipWithError("the counts differ from calcHist's");
  CpuTimePerIteration cpu(state);
  for (auto _ : state) {
    countChannels(source, bandCounts, counts);
    benchmark::DoNotOptimize(counts.data());
  }
}

}  // namespace

// Wall time is used because the work happens on the GPU or on worker threads, which the calling
// thread's CPU time would miss. There is no closing semicolon, so that Arg can be chained on.
#define KERNEL_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsupport::minTime(0.5))

KERNEL_BENCHMARK(BM_PassFloor);
KERNEL_BENCHMARK(BM_PassFloor_Reference);
// A kernel and its reference need the same list of arguments, or some results have no counterpart.
KERNEL_BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(40)->Arg(100);
KERNEL_BENCHMARK(BM_GaussianBlur_Reference)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(40)->Arg(100);
KERNEL_BENCHMARK(BM_Composite16Layers);
KERNEL_BENCHMARK(BM_Composite16Layers_Reference);
KERNEL_BENCHMARK(BM_DilateSquare)->Arg(3)->Arg(9)->Arg(25)->Arg(83);
KERNEL_BENCHMARK(BM_DilateSquare_Reference)->Arg(3)->Arg(9)->Arg(25)->Arg(83);
KERNEL_BENCHMARK(BM_DilateDisc)->Arg(3)->Arg(9)->Arg(25)->Arg(83);
KERNEL_BENCHMARK(BM_DilateDisc_Reference)->Arg(3)->Arg(9)->Arg(25)->Arg(83);
KERNEL_BENCHMARK(BM_DistanceTransform);
KERNEL_BENCHMARK(BM_DistanceTransform_Reference);
KERNEL_BENCHMARK(BM_LanczosScale)->Arg(25)->Arg(50)->Arg(200);
KERNEL_BENCHMARK(BM_LanczosScale_Reference)->Arg(25)->Arg(50)->Arg(200);
KERNEL_BENCHMARK(BM_Histogram);
KERNEL_BENCHMARK(BM_Histogram_Reference);
