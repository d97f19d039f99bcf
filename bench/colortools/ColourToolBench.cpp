// The colour tools' passes at 4096 x 4096 on this GPU, each run waited for
// and its uniforms rebuilt as on every render, against OpenCV doing the
// equivalent on all cores (cv::blur and cv::transform, one core each in this
// OpenCV, over row bands; Mixer: cv::transform; Colorize, Temperature and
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
// input, against OpenCV making the same reduced, blurred copy and the
// pass's conversion (_Reference) and against passes of the same sides that
// read their inputs once (_Floor).
//
// Before timing, every pass and first render is checked against the C++
// twin of its tool's formula (src/colortools/KPColorToolMath), fed with
// the values and tables the pass rendered with; the references compute
// their tools' cost by other means and are not compared.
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
#include "colortools/KPColorToolMath.h"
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
#include "support/ReducedGaussian.h"
#include "support/ResultCheck.h"
#include "support/RowBands.h"

namespace {

namespace math = colortoolmath;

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
    benchsupport::inRowBands(source, blurred, source.type(), [side](const cv::Mat& rows, cv::Mat& out) {
      cv::blur(rows, out, cv::Size(side, side));
    });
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
    benchsupport::inRowBands(source, result, source.type(), [&weights](const cv::Mat& rows, cv::Mat& out) {
      cv::transform(rows, out, weights);
    });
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

// A tool's per-pixel formula at layer fraction (u, v), made from the values
// its pass rendered with and what its first run made (blurs, tables).
using Twin = std::function<math::Rgb(const math::Rgb&, float u, float v)>;

struct Tool {
  const char* name;
  std::function<std::shared_ptr<KPFilterProjector>()> make;
  std::function<void(benchmark::State&)> reference;
  std::function<Twin(KPFilterProjector&)> twin;
};

math::Lookup lookupOf(const oZImage& image, int row = 0) {
  math::Lookup lookup{};
  for (int i = 0; i < 256; ++i) std::copy_n(image.getPixelY(i, row), 4, lookup[size_t(i)].begin());
  return lookup;
}

// The pixel of `image` at layer fraction (u, v).
math::Rgb pixelAt(const cv::Mat& image, float u, float v) {
  const int x = std::min(int(u * float(image.cols)), image.cols - 1);
  const int y = std::min(int(v * float(image.rows)), image.rows - 1);
  const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
  return math::fromBytes({p[0], p[1], p[2], p[3]});
}

Twin colorizeTwin(KPFilterProjector& pass) {
  const auto block = dynamic_cast<KPColorizeFilter&>(pass).makeBlock();
  return [block](const math::Rgb& c, float, float) {
    return math::colorize(c, {block.color[0], block.color[1], block.color[2]}, block.amount);
  };
}

Twin temperatureTwin(KPFilterProjector& pass) {
  const auto block = dynamic_cast<KPTemperatureFilter&>(pass).makeBlock();
  return [block](const math::Rgb& c, float, float) {
    return math::temperature(c, block.hue, block.saturation, block.lightness, block.strength);
  };
}

// Each channel through its own byte of the entry of its level.
Twin eachChannelThrough(const math::Lookup& lookup) {
  return [lookup](const math::Rgb& c, float, float) {
    math::Rgb out{};
    for (size_t k = 0; k < 3; ++k) out[k] = lookup[size_t(math::levelOf(c[k]))][k] / 255.0f;
    return out;
  };
}

Twin balanceTwin(KPFilterProjector& pass) {
  return eachChannelThrough(lookupOf(dynamic_cast<KPBalanceFilter&>(pass).lookupImage()));
}

Twin mixerTwin(KPFilterProjector& pass) {
  const auto block = dynamic_cast<KPChannelMixerFilter&>(pass).makeBlock();
  std::array<float, 9> weights{};
  std::copy_n(block.weights, 9, weights.begin());
  const bool grey = block.grey != 0;
  return [weights, grey](const math::Rgb& c, float, float) { return math::channelMix(c, weights, grey); };
}

Twin targetedTwin(KPFilterProjector& pass) {
  const auto b = dynamic_cast<KPTargetedAdjustFilter&>(pass).makeBlock({kSide, kSide});
  const math::TargetedValues values{b.centerX,    b.centerY,  b.innerFraction, b.radius,   b.inverseAspect,
                                    b.brightness, b.contrast, b.exposure,      b.hueAngle, b.saturation};
  return [values](const math::Rgb& c, float u, float v) { return math::targetedAdjust(c, u, v, values); };
}

Twin colourRangeTwin(KPFilterProjector& pass) {
  const auto lookup = KPColorRangeFilter::lookupFor(KPColorRangeFilter::storeValues());
  const cv::Mat blurred = benchcheck::readBack(dynamic_cast<KPColorRangeFilter&>(pass).blurImage());
  return [lookup, blurred](const math::Rgb& c, float u, float v) {
    return math::colorRange(c, pixelAt(blurred, u, v), lookup);
  };
}

Twin histogramTwin(KPFilterProjector& pass) {
  auto& histogram = dynamic_cast<KPHistogramFilter&>(pass);
  histogram.createMapImage();
  const auto map = lookupOf(histogram.mapImage());
  return [map](const math::Rgb& c, float, float) { return math::histogramMap(c, map); };
}

Twin clarityTwin(KPFilterProjector& pass) {
  auto& clarity = dynamic_cast<KPClarityFilter&>(pass);
  const auto block = clarity.makeBlock();
  math::ClarityValues values{lookupOf(clarity.histogramImage()), {}, block.vibrance, block.amount};
  for (int i = 0; i < 256; ++i) values.centreWeight[size_t(i)] = clarity.histogramImage().getPixelY(i, 1)[0];
  const cv::Mat bands = benchcheck::readBack(clarity.blurTarget());
  return [values, bands](const math::Rgb& c, float u, float v) {
    const math::Rgb rgb = pixelAt(bands, u, v);
    const int x = std::min(int(u * float(bands.cols)), bands.cols - 1);
    const int y = std::min(int(v * float(bands.rows)), bands.rows - 1);
    return math::clarity(c, {rgb[0], rgb[1], rgb[2], bands.at<cv::Vec4b>(y, x)[3] / 255.0f}, values);
  };
}

Twin recoverTwin(KPFilterProjector& pass) {
  auto& recover = dynamic_cast<KPRecoverFilter&>(pass);
  const auto block = recover.makeBlock();
  const math::RecoverValues values{lookupOf(recover.lookupTable()), block.shadow3, block.highlight3,
                                   block.details};
  const oZImage& blurred = recover.blurredImage24Bit();
  const cv::Mat levels =
      cv::Mat(blurred.height(), blurred.width(), CV_8UC4, const_cast<uint8_t*>(blurred.pixelArray())).clone();
  return [values, levels](const math::Rgb& c, float u, float v) {
    const int x = std::min(int(u * float(levels.cols)), levels.cols - 1);
    const int y = std::min(int(v * float(levels.rows)), levels.rows - 1);
    const cv::Vec4b at = levels.at<cv::Vec4b>(y, x);
    return math::recover(c, at[3] / 255.0f, at[2] / 255.0f, values);
  };
}

Twin colourMapTwin(KPFilterProjector& pass) {
  const auto block = dynamic_cast<KPColorMapFilter&>(pass).makeBlock();
  const cv::Mat ramp = benchcheck::readBack(store()->colorMapImage());
  std::vector<std::array<uint8_t, 4>> row(size_t(ramp.cols));
  for (int x = 0; x < ramp.cols; ++x) std::copy_n(ramp.ptr<uint8_t>(0) + 4 * x, 4, row[size_t(x)].begin());
  return [row, block](const math::Rgb& c, float, float) {
    return math::colorMap(c, row, block.amount, block.levelOffset).color;
  };
}

// Whether the pass's first target is its twin's picture of the input, to a
// step of rounding in every channel but a few in a million (where a value
// falls on a rounding edge), the input's alpha kept.
bool drewTheTwin(benchmark::State& state, const std::string& tool, const Twin& twin, const cv::Mat& input,
                 const std::shared_ptr<KPMetalImage>& target) {
  cv::Mat want(input.size(), CV_8UC4);
  cv::parallel_for_(cv::Range(0, input.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      for (int x = 0; x < input.cols; ++x) {
        const cv::Vec4b p = input.at<cv::Vec4b>(y, x);
        const auto out =
            math::toBytes(twin(math::fromBytes({p[0], p[1], p[2], p[3]}),
                               (float(x) + 0.5f) / float(input.cols), (float(y) + 0.5f) / float(input.rows)),
                          p[3]);
        want.at<cv::Vec4b>(y, x) = cv::Vec4b(out[0], out[1], out[2], out[3]);
      }
  });
  return benchcheck::expectClose(state, tool + " against its twin", benchcheck::readBack(target), want, 1,
                                 1e-5);
}

const std::vector<Tool>& tools() {
  static const std::vector<Tool> list{
      {"Colorize", [] { return KPFilterProjector::create<KPColorizeFilter>(); },
       [](benchmark::State& s) {
         hlsRoundTrip(s, [](cv::Vec3b& p) {
           p[0] = 20;
           p[2] = uint8_t((p[2] + 200) / 2);
         });
       },
       colorizeTwin},
      {"Temperature", [] { return KPFilterProjector::create<KPTemperatureFilter>(); },
       [](benchmark::State& s) {
         hlsRoundTrip(s, [](cv::Vec3b& p) { p[2] = uint8_t((p[2] * 3 + 255) / 4); });
       },
       temperatureTwin},
      {"Balance", [] { return KPFilterProjector::create<KPBalanceFilter>(); }, balanceReference, balanceTwin},
      {"ChannelMixer", [] { return KPFilterProjector::create<KPChannelMixerFilter>(); }, mixerReference,
       mixerTwin},
      {"TargetedAdjust", [] { return KPFilterProjector::create<KPTargetedAdjustFilter>(); },
       [](benchmark::State& s) {
         hlsRoundTrip(s, [](cv::Vec3b& p) {
           p[0] = uint8_t((p[0] + 30) % 180);
           p[2] = uint8_t(std::min(255, p[2] * 5 / 4));
         });
       },
       targetedTwin},
      {"ColourRange", [] { return KPFilterProjector::create<KPColorRangeFilter>(); }, hsvReference,
       colourRangeTwin},
      {"Histogram",
       [] {
         auto pass = KPFilterProjector::create<KPHistogramFilter>();
         pass->updateParams(benchLevelsDictionary());
         return pass;
       },
       histogramReference, histogramTwin},
      {"Clarity", [] { return KPFilterProjector::create<KPClarityFilter>(); },
       [](benchmark::State& s) { blurAndLookupReference(s, 9); }, clarityTwin},
      {"Recover", [] { return KPFilterProjector::create<KPRecoverFilter>(); },
       [](benchmark::State& s) { blurAndLookupReference(s, 2 * 41 + 1); }, recoverTwin},
      {"ColourMap", [] { return KPFilterProjector::create<KPColorMapFilter>(); }, colourMapReference,
       colourMapTwin},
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
// built once, before timing, by a first render that is checked against the
// tool's twin.
template <typename Filter>
void firstRender(benchmark::State& state, const std::shared_ptr<KPMetalImage>& input,
                 const std::function<Twin(KPFilterProjector&)>& twin) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  setToolValues();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  const auto render = [&](KPFilterProjector& pass) {
    pass.setApplying(true);
    waitFor([&](const auto& commandBuffer) {
      pass.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
          input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
    });
  };
  const auto first = KPFilterProjector::create<Filter>();
  render(*first);
  if (!drewTheTwin(state, "the first render", twin(*first), benchcheck::readBack(input), target)) return;
  for (auto _ : state) {
    state.PauseTiming();
    const auto pass = KPFilterProjector::create<Filter>();
    state.ResumeTiming();
    render(*pass);
  }
}

// Colour range's first render as OpenCV makes it on all cores: the input
// reduced to the filter's side (bilinear), blurred at the filter's radius
// as the GPU's Gaussian does it, and the pass's per-pixel work (RGB to HSV
// of the whole input).
void colourRangeFirstRenderReference(benchmark::State& state) {
  const cv::Mat source = patternedPixels();
  const int side = KPColorRangeFilter::kReducedMaxDim;
  cv::Mat small, blurred, reduced, reducedBlur, rgb, hsv;
  for (auto _ : state) {
    cv::resize(source, small, {side, side}, 0, 0, cv::INTER_LINEAR);
    benchsupport::reducedGaussian(small, KPColorRangeFilter::kBlurRadius, blurred, reduced, reducedBlur);
    cv::cvtColor(source, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    benchmark::DoNotOptimize(hsv.data);
    benchmark::DoNotOptimize(blurred.data);
  }
}

// Its floor: passes of the same sides reading their inputs once: the
// reduction, the blur's two (rows, then columns, at the side the GPU's
// Gaussian blurs at) and its expansion, and the tool's pass over the input
// and the blurred copy.
void colourRangeFirstRenderFloor(benchmark::State& state) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto one = benchfloor::FloorPass::create(context->device(), 1, error);
  const auto two = benchfloor::FloorPass::create(context->device(), 2, error);
  if (!one || !two) return state.SkipWithError(error.c_str());
  const auto input = patternedImage();
  const double side = KPColorRangeFilter::kReducedMaxDim;
  const double blurSide = side / benchsupport::reductionFor(KPColorRangeFilter::kBlurRadius);
  const auto reduced = KPMetalImage::createWithSize({side, side});
  const auto blurRows = KPMetalImage::createWithSize({blurSide, blurSide});
  const auto blurColumns = KPMetalImage::createWithSize({blurSide, blurSide});
  const auto blurred = KPMetalImage::createWithSize({side, side});
  const auto target = KPMetalImage::createWithSize(input->size());
  const auto run = [&] {
    waitFor([&](const auto& commandBuffer) {
      one->encode(*commandBuffer, {input->texture()}, reduced->texture());
      one->encode(*commandBuffer, {reduced->texture()}, blurRows->texture());
      one->encode(*commandBuffer, {blurRows->texture()}, blurColumns->texture());
      one->encode(*commandBuffer, {blurColumns->texture()}, blurred->texture());
      two->encode(*commandBuffer, {input->texture(), blurred->texture()}, target->texture());
    });
  };
  run();
  for (auto _ : state) run();
}

void recoverFirstRender(benchmark::State& state) {
  firstRender<KPRecoverFilter>(state, layerImage(), recoverTwin);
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
    oZImage upload(kLayerWidth, kLayerHeight);
    cv::Mat blurs(kLayerHeight, kLayerWidth, CV_8UC4, upload.pixelArray());
    middle(layer, blurs);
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
    // Whole: over row bands, the grey box filter measured four times slower
    // than this OpenCV's own call.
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

void runPass(benchmark::State& state, const Tool& tool) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  setToolValues();
  const auto pass = tool.make();
  benchpass::timeApplyingPass(
      state, *pass, patternedImage(), [&](const std::shared_ptr<KPMetalImage>& target) {
        return drewTheTwin(state, tool.name, tool.twin(*pass), patternedPixels(), target);
      });
}

[[maybe_unused]] const bool registered = [] {
  for (const auto& tool : tools()) {
    const std::string name = tool.name;
    benchmark::RegisterBenchmark(("BM_ColourToolPass/" + name).c_str(),
                                 [tool](benchmark::State& state) { runPass(state, tool); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_ColourToolPass_Reference/" + name).c_str(), tool.reference)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_ColourToolPass_Floor/" + name).c_str(), runFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("BM_ColourRangeFirstRender",
                               [](benchmark::State& state) {
                                 firstRender<KPColorRangeFilter>(state, patternedImage(), colourRangeTwin);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ColourRangeFirstRender_Reference", colourRangeFirstRenderReference)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ColourRangeFirstRender_Floor", colourRangeFirstRenderFloor)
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
