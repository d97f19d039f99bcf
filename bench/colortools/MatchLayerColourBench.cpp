// "Match layer color" on two 6000 x 4000 layers: the whole match (maps and
// colour model from 1024-pixel copies, three candidates, likelihood weights,
// blend on a 4096-pixel copy, resampled back, output uploaded and waited
// for) against plain RGB histogram matching of the same pixels with OpenCV
// on all cores (histograms per channel of both images counted in row bands,
// the cumulative tables, cv::LUT on the source) with the same read-back and
// upload. Beyond the reference the matcher works in three colour spaces,
// blends by likelihood and resamples; the ratio is the figure to quote.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "colortools/KPColorMatcher.h"
#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like layer: smooth gradients, texture and a few colour regions.
std::shared_ptr<KPMetalImage> layer(int seed) {
  oZImage pixels(kWidth, kHeight);
  cv::Mat rgba(kHeight, kWidth, CV_8UC4, pixels.pixelArray());
  cv::Mat noise(kHeight / 8, kWidth / 8, CV_8UC4);
  cv::RNG rng(static_cast<uint64_t>(seed));
  rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::resize(noise, rgba, rgba.size(), 0, 0, cv::INTER_CUBIC);
  rgba.forEach<cv::Vec4b>([seed](cv::Vec4b& p, const int* at) {
    p[0] = uint8_t((p[0] + at[1] / 30 + seed * 40) % 256);
    p[2] = uint8_t((p[2] + at[0] / 20) % 256);
    p[3] = 255;
  });
  return KPMetalImage::createWithImage(pixels);
}

void waitForGpu() {
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

struct Layers {
  std::shared_ptr<KPMetalImage> source = layer(1);
  std::shared_ptr<KPMetalImage> target = layer(2);
  std::shared_ptr<KPMetalImage> output =
      KPMetalImage::createWithSizeAndUsage(source->size(), KPMetalImage::kReadWriteRenderUsage);
};

Layers& layers() {
  static Layers made;
  return made;
}

void matchLayerColour(benchmark::State& state) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  auto& l = layers();
  for (auto _ : state) {
    KPColorMatcher matcher(1);
    if (!matcher.matchHistogramOfToTargetImageAndProduce(l.source, l.target, l.output))
      return state.SkipWithError("the match failed");
    waitForGpu();
  }
}

using Counts = std::array<std::array<double, 256>, 3>;

// Per-channel counts of the RGB of an RGBA image, row bands on all cores.
Counts countsOf(const cv::Mat& rgba) {
  Counts total{};
  std::mutex merge;
  cv::parallel_for_(cv::Range(0, rgba.rows), [&](const cv::Range& rows) {
    const cv::Mat band = rgba.rowRange(rows);
    Counts local{};
    const int bins = 256;
    const float range[] = {0, 256};
    const float* ranges = range;
    for (int c = 0; c < 3; ++c) {
      cv::Mat histogram;
      cv::calcHist(&band, 1, &c, cv::Mat(), histogram, 1, &bins, &ranges);
      for (int b = 0; b < 256; ++b) local[size_t(c)][size_t(b)] = histogram.at<float>(b);
    }
    const std::lock_guard hold(merge);
    for (size_t c = 0; c < 3; ++c)
      for (size_t b = 0; b < 256; ++b) total[c][b] += local[c][b];
  });
  return total;
}

cv::Mat matchingTable(const Counts& source, const Counts& target, double sourceTotal, double targetTotal) {
  cv::Mat table(1, 256, CV_8UC4);
  for (int c = 0; c < 3; ++c) {
    double s = 0, t = target[size_t(c)][0] / targetTotal;
    int level = 0;
    for (int i = 0; i < 256; ++i) {
      s += source[size_t(c)][size_t(i)] / sourceTotal;
      while (level < 255 && t < s) t += target[size_t(c)][size_t(++level)] / targetTotal;
      table.at<cv::Vec4b>(0, i)[c] = uint8_t(level);
    }
  }
  for (int i = 0; i < 256; ++i) table.at<cv::Vec4b>(0, i)[3] = uint8_t(i);
  return table;
}

void matchLayerColourReference(benchmark::State& state) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  auto& l = layers();
  for (auto _ : state) {
    const auto source = l.source->getPixelRepresentation();
    const auto target = l.target->getPixelRepresentation();
    const cv::Mat s(source->height(), source->width(), CV_8UC4, source->pixelArray());
    const cv::Mat t(target->height(), target->width(), CV_8UC4, target->pixelArray());
    const cv::Mat table = matchingTable(countsOf(s), countsOf(t), double(s.total()), double(t.total()));
    oZImage matched(s.cols, s.rows);
    cv::Mat out(s.rows, s.cols, CV_8UC4, matched.pixelArray());
    cv::LUT(s, table, out);
    l.output->updateTexture(matched);
    waitForGpu();
  }
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("BM_MatchLayerColour", matchLayerColour)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_MatchLayerColour_Reference", matchLayerColourReference)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
