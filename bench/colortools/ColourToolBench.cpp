// The colour tools' passes at 4096 x 4096 on this GPU, each run waited for
// and its uniforms rebuilt as on every render, against OpenCV doing the
// equivalent on all cores (Mixer: cv::transform; Colorize, Temperature and
// Targeted: RGB to HLS and back around the per-pixel change; Balance,
// Histogram: cv::LUT; Clarity, Recover: a blur and cv::LUT; Colour range:
// RGB to HSV; Colour map: grey and cv::LUT) and against the pass's floor:
// one read of the input and one write of the target.
//
// Colour range reads a reduced copy of its input, blurred, made by two extra
// passes at a filter's first render only; the runner's untimed first run
// makes it, so the timed renders draw the tool's one pass, and its floor is
// the one-pass floor like every other tool's. BM_ColourRangeFirstRender
// times a new filter's first render, extra passes included, on the same
// input.
//
// Recover's first render on a 6000 x 4000 layer (read-back, luminance, both
// blurs, upload, pass) against the same read-back and upload around OpenCV's
// grey conversion and two box filters of the same radii, and against the
// read-back, upload and floor pass alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "colortools/KPBalanceFilter.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPClarityFilter.h"
#include "colortools/KPColorMapFilter.h"
#include "colortools/KPColorRangeFilter.h"
#include "colortools/KPColorizeFilter.h"
#include "colortools/KPHistogramFilter.h"
#include "colortools/KPRecoverFilter.h"
#include "colortools/KPTargetedAdjustFilter.h"
#include "colortools/KPTemperatureFilter.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/FilterPassTiming.h"
#include "support/FloorPass.h"

namespace {

constexpr int kSide = 4096;

std::shared_ptr<oZFeatureSettingsStore> store() {
  static const bool dataFolder = [] {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-colour-tool-bench";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    return true;
  }();
  (void)dataFolder;
  return oZAppData::getAppData()->featureSettings();
}

cv::Mat patternedPixels() {
  cv::Mat pixels(kSide, kSide, CV_8UC4);
  uint32_t state = 12345;
  for (auto it = pixels.begin<cv::Vec4b>(); it != pixels.end<cv::Vec4b>(); ++it) {
    state = state * 1664525u + 1013904223u;
    *it = cv::Vec4b(uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 255);
  }
  return pixels;
}

std::shared_ptr<KPMetalImage> patternedImage() {
  const cv::Mat pixels = patternedPixels();
  oZImage image(kSide, kSide);
  std::memcpy(image.pixelArray(), pixels.data, pixels.total() * 4);
  return KPMetalImage::createWithImage(image);
}

// Values off every tool's neutral point.
void setToolValues() {
  const auto s = store();
  s->setColorizeAmount(0.7);
  s->setTemperatureTemperature(0.2f);
  s->setTemperatureTint(0.7f);
  s->setBalanceSRed(0.2f);
  s->setBalanceMGreen(0.8f);
  s->setBalanceHBlue(0.3f);
  s->setChannelMixerGreenWeightRed(0.6f);
  s->setChannelMixerRedWeightBlue(0.4f);
  s->setTargetedAdjustSatutation(0.8f);
  s->setTargetedAdjustHue(0.3f);
  s->setTargetedAdjustBrightness(0.6f);
  s->setSelectiveColorAngle(0.3);
  s->setSelectiveColorSaturation(0.8);
  s->setClarityAmount(0.7f);
  s->setRecoverShadow(0.6f);
  s->setRecoverHighlight(0.4f);
  s->setRecoverDetails(0.3f);
  s->setColorMapAmount(0.8f);
  oZImage ramp(512, 1);
  for (int x = 0; x < 512; ++x) {
    uint8_t* p = ramp.getPixelY(x, 0);
    p[0] = uint8_t(x / 2);
    p[1] = uint8_t(255 - x / 2);
    p[2] = 90;
    p[3] = 255;
  }
  s->setColorMapImage(KPMetalImage::createWithImage(ramp));
}

KPHistogramFilter::Values benchLevels() {
  auto values = KPHistogramFilter::kDefaults;
  values[0] = 0.1f;
  values[1] = 0.4f;
  values[5] = 0.9f;
  return values;
}

plat::Value benchLevelsDictionary() {
  plat::Value::Array array;
  for (const float value : benchLevels()) array.emplace_back(double(value));
  plat::Value::Dictionary dictionary;
  dictionary.set("histogramParams", plat::Value(std::move(array)));
  return plat::Value(std::move(dictionary));
}

// A 4-channel table for cv::LUT; alpha through unchanged.
cv::Mat lookupTable(const std::function<cv::Vec3b(int)>& entry) {
  cv::Mat lut(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) {
    const cv::Vec3b e = entry(i);
    lut.at<cv::Vec4b>(0, i) = cv::Vec4b(e[0], e[1], e[2], uint8_t(i));
  }
  return lut;
}

void histogramReference(benchmark::State& state) {
  oZImage map(256, 1);
  KPHistogramFilter::createToneMap(benchLevels(), map);
  const cv::Mat lut = lookupTable([&](int i) {
    const uint8_t* e = map.getPixelY(i, 0);
    return cv::Vec3b(map.getPixelY(e[0], 0)[3], map.getPixelY(e[1], 0)[3], map.getPixelY(e[2], 0)[3]);
  });
  const cv::Mat source = patternedPixels();
  cv::Mat result;
  for (auto _ : state) {
    cv::LUT(source, lut, result);
    benchmark::DoNotOptimize(result.data);
  }
}

// A blur of `side` pixels, then a table.
void blurAndLookupReference(benchmark::State& state, int side) {
  const cv::Mat lut = lookupTable([](int i) {
    const auto v = uint8_t(std::min(255, i * 5 / 4));
    return cv::Vec3b(v, v, v);
  });
  const cv::Mat source = patternedPixels();
  cv::Mat blurred, result;
  for (auto _ : state) {
    cv::blur(source, blurred, cv::Size(side, side));
    cv::LUT(blurred, lut, result);
    benchmark::DoNotOptimize(result.data);
  }
}

void hsvReference(benchmark::State& state) {
  const cv::Mat source = patternedPixels();
  cv::Mat rgb, hsv;
  for (auto _ : state) {
    cv::cvtColor(source, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    benchmark::DoNotOptimize(hsv.data);
  }
}

void colourMapReference(benchmark::State& state) {
  const cv::Mat lut = lookupTable([](int i) { return cv::Vec3b(uint8_t(i / 2), uint8_t(255 - i / 2), 90); });
  const cv::Mat source = patternedPixels();
  cv::Mat grey, wide, result;
  for (auto _ : state) {
    cv::cvtColor(source, grey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(grey, wide, cv::COLOR_GRAY2RGBA);
    cv::LUT(wide, lut, result);
    benchmark::DoNotOptimize(result.data);
  }
}

void runPass(benchmark::State& state, const std::function<std::shared_ptr<KPFilterProjector>()>& make) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  setToolValues();
  benchpass::timeApplyingPass(state, *make(), patternedImage());
}

void runFloor(benchmark::State& state) {
  benchpass::timeFloorPass(state, patternedImage());
}

// RGBA to HLS and back with `change` applied to every HLS pixel on all
// cores; alpha carried over.
void hlsRoundTrip(benchmark::State& state, const std::function<void(cv::Vec3b&)>& change) {
  const cv::Mat source = patternedPixels();
  cv::Mat rgb, hls, result(source.size(), CV_8UC4);
  for (auto _ : state) {
    cv::cvtColor(source, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(rgb, hls, cv::COLOR_RGB2HLS);
    hls.forEach<cv::Vec3b>([&](cv::Vec3b& pixel, const int*) { change(pixel); });
    cv::cvtColor(hls, rgb, cv::COLOR_HLS2RGB);
    const std::array<int, 8> fromTo{0, 0, 1, 1, 2, 2, 3, 3};
    const std::array<cv::Mat, 2> inputs{rgb, source};
    cv::mixChannels(inputs.data(), 2, &result, 1, fromTo.data(), 4);
    benchmark::DoNotOptimize(result.data);
  }
}

void mixerReference(benchmark::State& state) {
  const cv::Mat source = patternedPixels();
  const cv::Matx44f weights(1, 0.4f, 0, 0, 0, 1, 0, 0, -0.4f, 0, 1, 0, 0, 0, 0, 1);
  cv::Mat result;
  for (auto _ : state) {
    cv::transform(source, result, weights);
    benchmark::DoNotOptimize(result.data);
  }
}

void balanceReference(benchmark::State& state) {
  setToolValues();
  KPBalanceFilter filter;
  filter.readBalances();
  filter.createLookupImage();
  cv::Mat lut(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = filter.lookupImage().getPixelY(i, 0);
    lut.at<cv::Vec4b>(0, i) = cv::Vec4b(entry[0], entry[1], entry[2], uint8_t(i));
  }
  const cv::Mat source = patternedPixels();
  cv::Mat result;
  for (auto _ : state) {
    cv::LUT(source, lut, result);
    benchmark::DoNotOptimize(result.data);
  }
}

struct Tool {
  const char* name;
  std::function<std::shared_ptr<KPFilterProjector>()> make;
  std::function<void(benchmark::State&)> reference;
};

const std::vector<Tool>& tools() {
  static const std::vector<Tool> list{
      {"Colorize", [] { return KPFilterProjector::create<KPColorizeFilter>(); },
       [](benchmark::State& s) {
         hlsRoundTrip(s, [](cv::Vec3b& p) {
           p[0] = 20;
           p[2] = uint8_t((p[2] + 200) / 2);
         });
       }},
      {"Temperature", [] { return KPFilterProjector::create<KPTemperatureFilter>(); },
       [](benchmark::State& s) {
         hlsRoundTrip(s, [](cv::Vec3b& p) { p[2] = uint8_t((p[2] * 3 + 255) / 4); });
       }},
      {"Balance", [] { return KPFilterProjector::create<KPBalanceFilter>(); }, balanceReference},
      {"ChannelMixer", [] { return KPFilterProjector::create<KPChannelMixerFilter>(); }, mixerReference},
      {"TargetedAdjust", [] { return KPFilterProjector::create<KPTargetedAdjustFilter>(); },
       [](benchmark::State& s) {
         hlsRoundTrip(s, [](cv::Vec3b& p) {
           p[0] = uint8_t((p[0] + 30) % 180);
           p[2] = uint8_t(std::min(255, p[2] * 5 / 4));
         });
       }},
      {"ColourRange", [] { return KPFilterProjector::create<KPColorRangeFilter>(); }, hsvReference},
      {"Histogram",
       [] {
         auto pass = KPFilterProjector::create<KPHistogramFilter>();
         pass->updateParams(benchLevelsDictionary());
         return pass;
       },
       histogramReference},
      {"Clarity", [] { return KPFilterProjector::create<KPClarityFilter>(); },
       [](benchmark::State& s) { blurAndLookupReference(s, 9); }},
      {"Recover", [] { return KPFilterProjector::create<KPRecoverFilter>(); },
       [](benchmark::State& s) { blurAndLookupReference(s, 2 * 41 + 1); }},
      {"ColourMap", [] { return KPFilterProjector::create<KPColorMapFilter>(); }, colourMapReference},
  };
  return list;
}

// ---- Recover's first render

constexpr int kLayerWidth = 6000;
constexpr int kLayerHeight = 4000;

std::shared_ptr<KPMetalImage> layerImage() {
  cv::Mat pixels(kLayerHeight, kLayerWidth, CV_8UC4);
  cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
  oZImage image(kLayerWidth, kLayerHeight);
  std::memcpy(image.pixelArray(), pixels.data, pixels.total() * 4);
  return KPMetalImage::createWithImage(image);
}

void waitFor(const std::function<void(const std::shared_ptr<plat::gpu::CommandBuffer>&)>& encode) {
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  encode(commandBuffer);
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// A new pass's first render over `input` on every iteration; the program is
// built once, before timing.
template <typename Filter>
void firstRender(benchmark::State& state, const std::shared_ptr<KPMetalImage>& input) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  setToolValues();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  KPFilterProjector::create<Filter>();
  for (auto _ : state) {
    state.PauseTiming();
    const auto pass = KPFilterProjector::create<Filter>();
    pass->setApplying(true);
    state.ResumeTiming();
    waitFor([&](const auto& commandBuffer) {
      pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
          input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
    });
  }
}

void recoverFirstRender(benchmark::State& state) {
  firstRender<KPRecoverFilter>(state, layerImage());
}

// Read-back and upload around `middle`, then the floor pass over the upload.
void readBackUploadAndFloor(benchmark::State& state,
                            const std::function<void(const cv::Mat&, cv::Mat&)>& middle) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto floor = benchfloor::FloorPass::create(context->device(), 2, error);
  if (!floor) return state.SkipWithError(error.c_str());
  const auto input = layerImage();
  const auto target = KPMetalImage::createWithSize(input->size());
  for (auto _ : state) {
    const auto pixels = input->getPixelRepresentation();
    const cv::Mat layer(kLayerHeight, kLayerWidth, CV_8UC4, pixels->pixelArray());
    cv::Mat blurs(kLayerHeight, kLayerWidth, CV_8UC4, cv::Scalar::all(0));
    middle(layer, blurs);
    oZImage upload(kLayerWidth, kLayerHeight);
    std::memcpy(upload.pixelArray(), blurs.data, blurs.total() * 4);
    const auto uploaded = KPMetalImage::createWithImage(upload);
    waitFor([&](const auto& commandBuffer) {
      floor->encode(*commandBuffer, {input->texture(), uploaded->texture()}, target->texture());
    });
  }
}

void recoverFirstRenderReference(benchmark::State& state) {
  const auto [wide, narrow] =
      KPRecoverFilter::blurRadiiFor({kLayerWidth, kLayerHeight}, oZCommon::getPreviewResolution());
  readBackUploadAndFloor(state, [wide, narrow](const cv::Mat& layer, cv::Mat& blurs) {
    cv::Mat grey, wideBlur, narrowBlur;
    cv::cvtColor(layer, grey, cv::COLOR_RGBA2GRAY);
    cv::boxFilter(grey, wideBlur, -1, cv::Size(2 * wide + 1, 2 * wide + 1));
    cv::boxFilter(grey, narrowBlur, -1, cv::Size(2 * narrow + 1, 2 * narrow + 1));
    const std::array<int, 4> fromTo{0, 3, 1, 2};
    const std::array<cv::Mat, 2> inputs{wideBlur, narrowBlur};
    cv::mixChannels(inputs.data(), 2, &blurs, 1, fromTo.data(), 2);
  });
}

void recoverFirstRenderFloor(benchmark::State& state) {
  readBackUploadAndFloor(state, [](const cv::Mat&, cv::Mat&) {});
}

[[maybe_unused]] const bool registered = [] {
  for (const auto& tool : tools()) {
    const std::string name = tool.name;
    const auto make = tool.make;
    benchmark::RegisterBenchmark(("BM_ColourToolPass/" + name).c_str(),
                                 [make](benchmark::State& state) { runPass(state, make); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_ColourToolPass_Reference/" + name).c_str(), tool.reference)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_ColourToolPass_Floor/" + name).c_str(), runFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark(
      "BM_ColourRangeFirstRender",
      [](benchmark::State& state) { firstRender<KPColorRangeFilter>(state, patternedImage()); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_RecoverFirstRender", recoverFirstRender)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_RecoverFirstRender_Reference", recoverFirstRenderReference)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_RecoverFirstRender_Floor", recoverFirstRenderFloor)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
