// The GPU edge chain (blur, saturation, Sobel, suppression, hysteresis) with
// the read-back its users make, against OpenCV's GaussianBlur (sigma 2) and
// Canny with the same thresholds (0.1 and 0.4 of full scale, L2 gradient)
// on the CPU (each on every core), and against the chain's floor. Sides 1024
// to 3264.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <thread>

#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPCannyEdgeDetector.h"
#include "masks/MaskBenchCounters.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"
#include "support/SessionPhotos.h"
#include "support/SideSweep.h"

namespace {

using benchsupport::processCpuSeconds;
using maskbench::addCounters;

// Smooth shapes with some noise, as photos have.
cv::Mat picture(int side) {
  cv::Mat image(side, side, CV_8UC4, cv::Scalar(90, 120, 150, 255));
  std::mt19937 random(45);
  std::uniform_int_distribution<int> position(0, side - 1), radius(side / 40, side / 8), channel(0, 255);
  for (int i = 0; i < 60; ++i)
    cv::circle(image, {position(random), position(random)}, radius(random),
               cv::Scalar(channel(random), channel(random), channel(random), 255), cv::FILLED, cv::LINE_AA);
  cv::Mat noise(side, side, CV_8UC4);
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar(6, 6, 6, 0));
  cv::add(image, noise, image);
  return image;
}

std::shared_ptr<KPMetalImage> uploadedPicture(int side) {
  const cv::Mat pixels = picture(side);
  oZImage cpu(side, side);
  std::copy(pixels.data, pixels.data + pixels.total() * 4, cpu.pixelArray());
  return KPMetalImage::createWithImage(cpu);
}

// The chain draws five passes over the whole image: the blur's two (rows,
// then columns, which leaves the image as grouped rows), the gradient and
// the suppression on those grouped rows, and the inclusion into the target
// (the gradient reads the blurred rows grouped, so no pass puts them in
// place).
constexpr int kChainPasses = 5;

// The map read back into one CPU image kept between runs, as the reference
// keeps its output matrices: a fresh image each time would time the
// allocation of its pages rather than the chain.
void BM_CannyEdgeMap(benchmark::State& state) {
  const int side = int(state.range(0));
  const auto source = uploadedPicture(side);
  const auto target =
      KPMetalImage::createWithSizeAndUsage({double(side), double(side)}, KPMetalImage::kReadWriteRenderUsage);
  const auto detector = std::make_shared<KPCannyEdgeDetector>(7, nullptr);
  oZImage edges(side, side);
  const auto run = [&] {
    detector->filterImageOnTarget(source, target);
    target->texture()->getBytes(edges.pixelArray(), size_t(side) * 4, {0, 0, uint32_t(side), uint32_t(side)});
  };
  // The first run builds the passes' programs, as a tool's first use does;
  // its map must hold edges (red above 20, as the tools read it), or the
  // timed runs would be timing a chain that draws nothing.
  run();
  size_t edgePixels = 0;
  for (size_t i = 0; i < size_t(side) * size_t(side); ++i) edgePixels += edges.pixelArray()[4 * i] > 20;
  if (edgePixels == 0) return state.SkipWithError("the chain drew no edge");
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(edges.pixelArray());
  }
  addCounters(state, cpuStart);
}

// The least the chain can cost on this GPU: as many passes over the whole
// image, each reading one image once and writing one, on one command buffer,
// then the same read-back.
void BM_CannyEdgeMap_Floor(benchmark::State& state) {
  const int side = int(state.range(0));
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 1, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto source = uploadedPicture(side)->texture();
  const plat::Size size{double(side), double(side)};
  const std::shared_ptr<plat::gpu::Texture> images[] = {
      KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage)->texture(),
      KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage)->texture()};
  oZImage edges(side, side);
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    for (int i = 0; i < kChainPasses; ++i)
      pass->encode(*commandBuffer, {i == 0 ? source : images[(i + 1) % 2]}, images[i % 2]);
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
    images[(kChainPasses - 1) % 2]->getBytes(edges.pixelArray(), size_t(side) * 4,
                                             {0, 0, uint32_t(side), uint32_t(side)});
  };
  run();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(edges.pixelArray());
  }
  addCounters(state, cpuStart);
}

void BM_CannyEdgeMap_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  const cv::Mat pixels = picture(side);
  cv::Mat grey, blurred, edges;
  const auto run = [&] {
    cv::cvtColor(pixels, grey, cv::COLOR_RGBA2GRAY);
    cv::GaussianBlur(grey, blurred, {0, 0}, 2.0);
    cv::Canny(blurred, edges, 0.1 * 255, 0.4 * 255, 3, true);
  };
  run();
  const double cpuStart = processCpuSeconds();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(edges.data);
  }
  addCounters(state, cpuStart);
}

BENCHMARK(BM_CannyEdgeMap)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_CannyEdgeMap_Floor)->Apply(benchsupport::sideSweep);
BENCHMARK(BM_CannyEdgeMap_Reference)->Apply(benchsupport::sideSweep);

}  // namespace
