// "Match layer color" on two 6000 x 4000 layers: the whole match (maps and
// colour model from 1024-pixel copies, three candidates, likelihood weights,
// blend on a 4096-pixel copy, resampled back, output uploaded and waited
// for) against plain RGB histogram matching of the same pixels with OpenCV
// on all cores (histograms per channel of both images counted in row bands,
// the cumulative tables, cv::LUT on the source) with the same read-back and
// upload. Before timing, the match is checked to have moved the source's
// colour statistics to the target's. Beyond the reference the matcher works in three colour spaces,
// blends by likelihood and resamples; the ratio is the figure to quote.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "colortools/KPColorMatcher.h"
#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kTargetSeed = 2;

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
    // The target's light is warmer and flatter, so that matching has
    // somewhere to go.
    if (seed == kTargetSeed)
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * 3 / 5 + std::array{90, 40, 10}[size_t(c)]);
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
  std::shared_ptr<KPMetalImage> target = layer(kTargetSeed);
  std::shared_ptr<KPMetalImage> output =
      KPMetalImage::createWithSizeAndUsage(source->size(), KPMetalImage::kReadWriteRenderUsage);
};

Layers& layers() {
  static Layers made;
  return made;
}

// Each channel's mean and spread (standard deviation) over the picture.
struct ChannelStatistics {
  cv::Scalar mean, spread;
  explicit ChannelStatistics(const cv::Mat& rgba) { cv::meanStdDev(rgba, mean, spread); }
  // How far another picture's are, summed over the colour channels.
  double distanceTo(const ChannelStatistics& other) const {
    double sum = 0;
    for (int c = 0; c < 3; ++c)
      sum += std::abs(mean[c] - other.mean[c]) + std::abs(spread[c] - other.spread[c]);
    return sum;
  }
  std::string text() const {
    return fmt::format("means {:.1f} {:.1f} {:.1f}, spreads {:.1f} {:.1f} {:.1f}", mean[0], mean[1], mean[2],
                       spread[0], spread[1], spread[2]);
  }
};

// Whether the match moved the source's colours to the target's: the output's
// per-channel means and spreads at most half as far from the target's as the
// source's are, its alpha the source's. A property, as the matcher and the
// reference match by different models.
bool matchedTheTarget(benchmark::State& state, const Layers& l) {
  const cv::Mat source = benchcheck::readBack(l.source), output = benchcheck::readBack(l.output);
  if (!benchcheck::expect(state, !output.empty() && output.size() == source.size(), "no matched output"))
    return false;
  const ChannelStatistics before(source), target(benchcheck::readBack(l.target)), after(output);
  cv::Mat sourceAlpha, outputAlpha;
  cv::extractChannel(source, sourceAlpha, 3);
  cv::extractChannel(output, outputAlpha, 3);
  return benchcheck::expect(state, after.distanceTo(target) * 2 <= before.distanceTo(target),
                            fmt::format("the match left its output at {} against the target's {} (the "
                                        "source's {})",
                                        after.text(), target.text(), before.text())) &&
         benchcheck::expect(state, cv::countNonZero(sourceAlpha != outputAlpha) == 0,
                            "the match changed the source's alpha");
}

void matchLayerColour(benchmark::State& state) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  auto& l = layers();
  {
    KPColorMatcher matcher(1);
    if (!matcher.matchHistogramOfToTargetImageAndProduce(l.source, l.target, l.output))
      return state.SkipWithError("the match failed");
    waitForGpu();
    if (!matchedTheTarget(state, l)) return;
  }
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
