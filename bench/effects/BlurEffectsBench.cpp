// The focus and lens blurs on a 2048 x 2048 cut-out, the subject-aware
// input prepared once beforehand.
// - Focus at amount 1 (radius 15): each frame its four level blurs and the
//   mixing pass. Reference: the four levels as the pass makes them with
//   OpenCV on all cores: the layer reduced (area) by the factor the GPU's
//   Gaussian picks for the sigma (1, 2, 2 and 4), blurred at the reduced
//   sigma and expanded (bilinear). Floor: the same five passes, each only
//   reading its inputs once and writing, the levels at their reduced sides.
// - Lens at "Blur" 1 (kernel sides 83, 49, 29, 21) and sigma 4: each frame
//   the Gaussian, the four aperture dilations and the mixing pass.
//   Reference: OpenCV's Gaussian at sigma 4, then a filter with a normalised
//   disc of side 83. Floor: the same six passes read once, written once.
// Before timing, each pass is checked to have blurred the cut-out.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "effects/blur/KPFocusFilter.h"
#include "effects/blur/KPLensBlurFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/FloorPass.h"
#include "support/ReducedGaussian.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kSide = 2048;
constexpr float kMaxRadius = KPFocusFilter::kMaxBlurRadius;
// How far the focus reference's reduced levels may be from exact Gaussians.
constexpr int kReducedLevelTolerance = 2;
constexpr double kReducedLevelShareBeyond = 0.01;

void useBenchDataFolder() {
  static const bool ready = [] {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-blur-bench";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    oZAppData::getAppData();
    return true;
  }();
  (void)ready;
}

// An opaque disc with a soft edge on a hidden, textured ground.
cv::Mat cutOutPixels() {
  cv::Mat pixels(kSide, kSide, CV_8UC4);
  pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int* at) {
    const double dx = (at[1] - kSide / 2.0) / (kSide * 0.35), dy = (at[0] - kSide / 2.0) / (kSide * 0.35);
    const double alpha = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 20, 0.0, 1.0);
    p = cv::Vec4b(uint8_t(at[1] & 0xff), uint8_t(at[0] & 0xff), uint8_t((at[0] ^ at[1]) & 0xff),
                  uint8_t(alpha * 255));
  });
  return pixels;
}

std::shared_ptr<KPMetalImage> cutOut() {
  const cv::Mat pixels = cutOutPixels();
  oZImage image(kSide, kSide);
  std::memcpy(image.pixelArray(), pixels.data, pixels.total() * 4);
  return KPMetalImage::createWithImage(image);
}

void runOnce(KPFilterProjector& pass, const std::shared_ptr<KPMetalImage>& input,
             const std::shared_ptr<KPMetalImage>& target) {
  pass.setApplying(true);
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  pass.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// The mean magnitude of the grey picture's Laplacian over `area`: its fine
// detail (a ramp has none), which a blur takes away.
double detailIn(const cv::Mat& rgba, const cv::Mat& area) {
  cv::Mat grey, laplacian;
  cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
  cv::Laplacian(grey, laplacian, CV_32F);
  return cv::mean(cv::abs(laplacian), area)[0];
}

// Whether the pass blurred the cut-out: over its inside, away from its edge,
// a good part of the fine detail gone but not all of it (the pass mixes its
// levels with the layer by the subject's mask, so even an amount of 1 leaves
// some; a flat picture has none), and the mean colour within a few dozen
// levels (the lens blur's aperture dilations brighten it). A property, as
// the references blur by other kernels.
bool blurredTheCutOut(benchmark::State& state, const std::shared_ptr<KPMetalImage>& target) {
  const cv::Mat input = cutOutPixels(), drawn = benchcheck::readBack(target);
  if (!benchcheck::expect(state, drawn.size() == input.size(), "the pass drew no picture")) return false;
  cv::Mat inside(input.size(), CV_8U, cv::Scalar(0));
  cv::circle(inside, {kSide / 2, kSide / 2}, int(kSide * 0.3), cv::Scalar(255), cv::FILLED);
  const double before = detailIn(input, inside), after = detailIn(drawn, inside);
  const cv::Scalar meanBefore = cv::mean(input, inside), meanAfter = cv::mean(drawn, inside);
  double shift = 0;
  for (int c = 0; c < 3; ++c) shift = std::max(shift, std::abs(meanAfter[c] - meanBefore[c]));
  return benchcheck::expect(
      state, after <= 0.8 * before && after >= 0.25 * before && shift <= 32,
      fmt::format("the blur left {:.2f} of the inside's {:.2f} levels of detail (a quarter "
                  "to four fifths wanted) and moved its mean colour by {:.1f} levels (32 "
                  "at most wanted)",
                  after, before, shift));
}

// Frames of `pass` over the cut-out; before each, `flip` sets one of two
// values alternately, each of which makes the pass redo its cached work.
void runFrames(benchmark::State& state, KPFilterProjector& pass, const std::function<void(bool)>& flip) {
  const auto input = cutOut();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  flip(true);
  runOnce(pass, input, target);
  if (!blurredTheCutOut(state, target)) return;
  bool first = false;
  for (auto _ : state) {
    flip(first);
    first = !first;
    runOnce(pass, input, target);
  }
}

void BM_FocusBlur(benchmark::State& state) {
  useBenchDataFolder();
  const auto store = oZAppData::getAppData()->featureSettings();
  // Amounts 1 and 0.99 (radii 15 and 14.85) both need the four blurs again.
  runFrames(state, *KPFilterProjector::create<KPFocusFilter>(),
            [&](bool first) { store->setFocusBlurRadius(first ? 1.0f : 0.99f); });
}

// The focus blur's level `k` (1 to 4) of `source` as the pass makes it.
void focusLevel(const cv::Mat& source, int k, cv::Mat& reduced, cv::Mat& blurred, cv::Mat& level) {
  benchsupport::reducedGaussian(source, kMaxRadius * k / 4.0, level, reduced, blurred);
}

void BM_FocusBlur_Reference(benchmark::State& state) {
  const cv::Mat source = cutOutPixels();
  cv::Mat reduced, blurred, level, exact;
  // The reduced levels against exact Gaussians at the full sigmas: the
  // reduction costs a little precision, which the pass pays too.
  for (int k = 1; k <= 4; ++k) {
    focusLevel(source, k, reduced, blurred, level);
    const double sigma = kMaxRadius * k / 4.0;
    cv::GaussianBlur(source, exact, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    if (!benchcheck::expectClose(state, fmt::format("level {} against the exact Gaussian", k), level, exact,
                                 kReducedLevelTolerance, kReducedLevelShareBeyond))
      return;
  }
  for (auto _ : state)
    for (int k = 1; k <= 4; ++k) {
      focusLevel(source, k, reduced, blurred, level);
      benchmark::DoNotOptimize(level.data);
    }
}

// The floor of a pyramid effect: with `soften`, one pass reading the layer
// into a softened copy; four passes reading one image each (the layer, or
// the softened copy) into the levels, each of the side the effect writes it
// at (`levelFactors`: the side over the layer's); then one reading the
// layer, the four levels and the selection.
void runFloor(benchmark::State& state, bool soften, const std::array<int, 4>& levelFactors) {
  useBenchDataFolder();
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto onePass = benchfloor::FloorPass::create(context->device(), 1, error);
  const auto mixPass = benchfloor::FloorPass::create(context->device(), 6, error);
  if (!onePass || !mixPass) return state.SkipWithError(error.c_str());
  const auto input = cutOut();
  const auto soft = KPMetalImage::createWithSize(input->size());
  std::array<std::shared_ptr<KPMetalImage>, 4> levels;
  for (size_t k = 0; k < levels.size(); ++k)
    levels[k] = KPMetalImage::createWithSize(
        {input->size().width / levelFactors[k], input->size().height / levelFactors[k]});
  const auto target = KPMetalImage::createWithSize(input->size());
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    if (soften) onePass->encode(*commandBuffer, {input->texture()}, soft->texture());
    const auto& source = soften ? soft : input;
    for (const auto& level : levels) onePass->encode(*commandBuffer, {source->texture()}, level->texture());
    mixPass->encode(*commandBuffer,
                    {input->texture(), levels[0]->texture(), levels[1]->texture(), levels[2]->texture(),
                     levels[3]->texture(), input->texture()},
                    target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  for (auto _ : state) run();
}

void BM_FocusBlur_Floor(benchmark::State& state) {
  std::array<int, 4> factors{};
  for (int k = 1; k <= 4; ++k) factors[size_t(k - 1)] = benchsupport::reductionFor(kMaxRadius * k / 4.0);
  runFloor(state, false, factors);
}

void BM_LensBlur(benchmark::State& state) {
  useBenchDataFolder();
  const auto store = oZAppData::getAppData()->featureSettings();
  store->setLensBlurDilateRadius(1);
  // Lights 0.2 and 0.21 (sigma 4 and 4.1) both need the Gaussian and the
  // dilations again.
  runFrames(state, *KPFilterProjector::create<KPLensBlurFilter>(),
            [&](bool first) { store->setLensBlurGaussRadius(first ? 0.2f : 0.21f); });
}

void BM_LensBlur_Reference(benchmark::State& state) {
  const cv::Mat source = cutOutPixels();
  const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(83, 83));
  cv::Mat kernel;
  disc.convertTo(kernel, CV_32F, 1.0 / cv::sum(disc)[0]);
  cv::Mat soft, destination;
  for (auto _ : state) {
    cv::GaussianBlur(source, soft, cv::Size(0, 0), 4, 4, cv::BORDER_REPLICATE);
    cv::filter2D(soft, destination, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(destination.data);
  }
}

void BM_LensBlur_Floor(benchmark::State& state) {
  runFloor(state, true, {1, 1, 1, 1});
}

}  // namespace

BENCHMARK(BM_FocusBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocusBlur_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FocusBlur_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensBlur_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensBlur_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
