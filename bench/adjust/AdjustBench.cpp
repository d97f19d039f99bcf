// Adjustment layers against their references: the screen composite of a
// stack with adjustments against the same stack with pictures in their
// place, and one lookup layer's blend pass against a CPU loop over all cores
// that maps every colour byte through the same tables and against the pass's
// floor on this GPU.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adjust/KPLayerAdjustCurve.h"
#include "adjust/KPLayerAdjustLevels.h"
#include "adjust/oZCurvePresetDB.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPLayerVisualizer.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"

namespace {

// The stack takes record i / 3 of eightAdjustments() for every third layer, so this count and the
// eight records go together. The last adjustment sits at i = 23 and takes record 7; a 27th layer
// (i = 26) would ask for record 8, one past the end.
constexpr int kLayers = 24;
constexpr int kScreenSide = 1600;
constexpr int kLookupWidth = 6000;
constexpr int kLookupHeight = 4000;

using plat::Value;

// Fills the picture with a repeatable pseudo-random pattern: the same size and seed give the same
// bytes in each run, so timings compare like with like. The loop takes the pixel array as width *
// height * 4 bytes without row padding. Alpha is drawn from the same sequence, so pixels differ in
// opacity as well as colour.
std::shared_ptr<KPMetalImage> patterned(int width, int height, int seed) {
  oZImage image(width, height);
  uint32_t state = uint32_t(seed) * 2654435761u + 1;
  uint8_t* bytes = image.pixelArray();
  for (size_t i = 0; i < size_t(width) * size_t(height) * 4; ++i) {
    state = state * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat after short periods. With
    // seed 0 the state starts at 1, the first step gives 1015568748, and the shift by 24 leaves
    // 60.
    bytes[i] = uint8_t(state >> 24);
  }
  return KPMetalImage::createWithImage(image);
}

// Curve, Level, Balance, Effect, Color Range, Saturation, Mixer, Color Map.
std::vector<Value> eightAdjustments() {
  // The order matters to callers: curveRecord() takes entry 0, and makeStack() hands the entries
  // out from the bottom of its loop upwards. The two entries built through
  // createAdjustObjectForType() carry whatever settings a newly made object of that type reports.
  return {
      Value::dictionary({{"objectType", 4},
                         {"curveRedPoints", Value::array({0, 20, 128, 160, 255, 240})},
                         {"curveGreenPoints", Value::array({0, 0, 255, 255})},
                         {"curveBluePoints", Value::array({0, 40, 255, 200})},
                         {"curveValuePoints", Value::array({0, 0, 100, 130, 255, 255})}}),
      KPLayerAdjust::createAdjustObjectForType(5)->getParams(),
      Value::dictionary({{"objectType", 6}, {"balanceShadowRed", 0.8}, {"balanceHighBlue", 0.3}}),
      Value::dictionary({{"objectType", 8}, {"effectIndex", 2}, {"effectStrength", 0.7}}),
      Value::dictionary({{"objectType", 17}, {"selectiveAngle", 0.33}, {"selectiveRange", 0.2}}),
      Value::dictionary({{"objectType", 3}, {"saturationValue", 0.3}}),
      Value::dictionary({{"objectType", 7}, {"mixerRedWeightRed", 0.6}}),
      KPLayerAdjust::createAdjustObjectForType(12)->getParams(),
  };
}

// An adjustment layer over the whole canvas with the record's settings.
std::shared_ptr<KPLayer> adjustmentLayer(const Value& record, int width, int height) {
  // The layer needs an image of its own besides the settings, since lookupPass() hands
  // layer->image() to the projector. The fill is waited for, so its GPU work does not run on into
  // a timed pass.
  auto image = KPMetalImage::createWithSize({double(width), double(height)});
  image->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 1, 15, true);
  auto layer = KPLayer::initDummyWithImage(image, nullptr);
  layer->setBlendInfo(oZBlendInfoMakeDefault());
  // The record travels in the layer's attributes, so they are set before the adjustment is
  // activated from them.
  layer->setAttributes(Value::dictionary({{KPLayer::kAdjustmentParamsKey, record}}));
  layer->activateAdjustParams();
  return layer;
}

// 24 translucent layers; with adjustments, every third one is one of the eight.
std::shared_ptr<KPLayerStack> makeStack(bool withAdjustments) {
  auto stack = std::make_shared<KPLayerStack>();
  const auto adjustments = eightAdjustments();
  for (int i = 0; i < kLayers; ++i) {
    // Picks i = 2, 5, 8 and so on up to 23. For i = 5 the remainder is 2 and 5 / 3 is 1, so that
    // layer gets the second record. Without adjustments the same places hold pictures, which keeps
    // the layer count equal in both runs.
    const bool adjustment = withAdjustments && i % 3 == 2;
    auto layer = adjustment ? adjustmentLayer(adjustments[size_t(i / 3)], kScreenSide, kScreenSide)
                            : KPLayer::initDummyWithImage(patterned(kScreenSide, kScreenSide, i), nullptr);
    // Replaces the default blend info that adjustmentLayer() has set, so pictures and adjustments
    // blend with the same alpha of 0.8.
    oZBlendInfo info = oZBlendInfoMakeDefault();
    info.alpha = 0.8f;
    layer->setBlendInfo(info);
    stack->addLayer(layer);
  }
  stack->updateBaseSize({double(kScreenSide), double(kScreenSide)});
  return stack;
}

// Commits an empty command buffer and blocks until it completes. This relies on the context's
// buffers finishing in the order of their commits, so that the empty one ends after the work sent
// before it. Without the wait a loop would time only the encoding.
void waitForGpu() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// Sets process-wide hooks, so both users call it before they build a layer. The maker returns the
// adjustment the layer already holds instead of making another one. Calling it again for the next
// benchmark just replaces the hook and the curve database.
void install() {
  KPLayerAdjust::setMaker([](const KPLayer& layer) { return layer.getAdjustment(); });
  oZCurveDB::setCurveDB(std::make_shared<oZCurvePresetDB>());
}

// Shared body of the two composite benchmarks, which differ only in the flag given to makeStack().
// The device check comes first because everything after it needs the GPU.
void screenComposite(benchmark::State& state, bool withAdjustments) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  install();
  auto stack = makeStack(withAdjustments);
  KPLayerVisualizer visualizer(stack);
  const plat::Size side{double(kScreenSide), double(kScreenSide)};
  // Base size and frame size are equal, zoom is 1 and the offset is zero, so the composite covers
  // the full 1600 x 1600 canvas.
  visualizer.updateVisibilityWithBaseSizeFameSizeZoomAndOffset(side, side, 1, {0, 0});
  visualizer.getFlattenVisibleImageOnePass();  // builds the program
  waitForGpu();
  for (auto _ : state) {
    benchmark::DoNotOptimize(visualizer.getFlattenVisibleImageOnePass());
    waitForGpu();
  }
}

void BM_ScreenComposite24LayersWith8Adjustments(benchmark::State& state) {
  screenComposite(state, true);
}

void BM_ScreenComposite24LayersWith8Adjustments_Reference(benchmark::State& state) {
  screenComposite(state, false);
}

// Red, green and blue: each level's entry in the kind's table.
using ChannelMaps = std::array<std::array<uint8_t, 256>, 3>;

// Asks the adjustment itself for its table, so the CPU loop and the check of the drawn pixels use
// the entries the layer's own code computes. The table is drawn into a 256 x 2 image, of which row
// 0 is read: column j holds the outputs for input level j.
ChannelMaps channelMaps(const KPLayerAdjustLookup& adjust) {
  oZImage table(256, 2);
  adjust.fillLookupImage(table);
  ChannelMaps maps{};
  for (int j = 0; j < 256; ++j)
    for (size_t c = 0; c < 3; ++c) maps[c][size_t(j)] = table.getPixelY(j, 0)[c];
  return maps;
}

// Whether the pass drew the picture's colours through the tables with its
// alpha kept. The layer keeps its table stretched across its image and reads
// it filtered, so a byte may lie anywhere between its level's neighbouring
// entries (one level of rounding either side).
bool drewTheLookup(KPMetalImage& target, KPMetalImage& picture, const KPLayerAdjustLookup& adjust) {
  // Both images are read back to the CPU, and a failed readback counts as not drawn. The loops run
  // over the drawn image's size, so the source must be at least as large; lookupPass() makes both
  // 6000 x 4000.
  const auto maps = channelMaps(adjust);
  const auto drawn = target.getPixelRepresentation();
  const auto source = picture.getPixelRepresentation();
  if (!drawn || !source) return false;
  for (int y = 0; y < drawn->height(); ++y) {
    for (int x = 0; x < drawn->width(); ++x) {
      const uint8_t* in = source->getPixelY(x, y);
      const uint8_t* out = drawn->getPixelY(x, y);
      if (out[3] != in[3]) return false;
      for (size_t c = 0; c < 3; ++c) {
        const auto& map = maps[c];
        // The neighbours are clamped at the ends of the table: level 0 looks at entries 0 and 1,
        // level 255 at 254 and 255.
        const int level = in[c], below = std::max(level - 1, 0), above = std::min(level + 1, 255);
        const int low = std::min({map[size_t(below)], map[size_t(level)], map[size_t(above)]});
        const int high = std::max({map[size_t(below)], map[size_t(level)], map[size_t(above)]});
        // If levels 99, 100 and 101 map to 98, 100 and 103, an input of 100 may come out as
        // anything from 97 to 104. The bounds are ints, so low - 1 becomes -1 at zero rather than
        // wrapping to 255.
        if (out[c] < low - 1 || out[c] > high + 1) return false;
      }
    }
  }
  return true;
}

// The blend pass of one lookup layer over a 6000 x 4000 picture, unmasked
// as the stack's merge and flatten draw it.
void lookupPass(benchmark::State& state, const Value& record) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  install();
  const auto picture = patterned(kLookupWidth, kLookupHeight, 1);
  const auto layer = adjustmentLayer(record, kLookupWidth, kLookupHeight);
  const auto target = KPMetalImage::createWithSize({double(kLookupWidth), double(kLookupHeight)});
  KPBlendProjector projector(KPMetalContext::defaultContext());
  projector.setUseForMerge(true);
  // One timed unit: encode the projection and wait for the GPU. The float cast in the aspect gives
  // 1.5, where integer division would give 1.
  const auto pass = [&] {
    projector
        .projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
            layer->image(), picture, oZBlendInfoMakeDefault(), layer->getAdjustment(), nullptr, false,
            float(kLookupWidth) / kLookupHeight, {0.5, 0.5}, {1, 1}, KPBlendProjector::kFullTargetCorners,
            target);
    waitForGpu();
  };
  // Runs once before timing, which keeps first-use costs out of the loop and leaves a result in
  // the target to check. A wrong result ends the benchmark with an error, so no time is reported
  // for a pass that drew something else.
  pass();
  const auto lookup = std::dynamic_pointer_cast<KPLayerAdjustLookup>(layer->getAdjustment());
  if (!lookup || !drewTheLookup(*target, *picture, *lookup))
    return state.SkipWithError("the pass did not draw the picture through the layer's tables");
  for (auto _ : state) pass();
}

// The blend pass's floor: its two full-size inputs (the picture and the
// layer's own image) read once and the target written once.
void lookupFloor(benchmark::State& state) {
  // Creating the pass can fail, for instance without a usable device, and the reason then becomes
  // the benchmark's error. The seeds 1 and 2 give the two inputs different contents.
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 2, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto picture = patterned(kLookupWidth, kLookupHeight, 1);
  const auto layerImage = patterned(kLookupWidth, kLookupHeight, 2);
  const auto target = KPMetalImage::createWithSize({double(kLookupWidth), double(kLookupHeight)});
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    pass->encode(*commandBuffer, {picture->texture(), layerImage->texture()}, target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  // An untimed first run, as in lookupPass(), so both figures start from a warmed-up state.
  run();
  for (auto _ : state) run();
}

// Every colour byte of the picture through its channel's table, alpha kept,
// on all cores.
void cpuLookup(benchmark::State& state, const KPLayerAdjustLookup& adjust) {
  const ChannelMaps maps = channelMaps(adjust);
  std::vector<uint8_t> source(size_t(kLookupWidth) * kLookupHeight * 4, 77);
  std::vector<uint8_t> result(source.size());
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (auto _ : state) {
    std::vector<std::thread> workers;
    // The share is rounded up so that no pixel is left over. With 7 threads, 24000000 pixels give
    // shares of 3428572; the last worker starts at 20571432 and would end at 24000004, which the
    // min below cuts back to 24000000.
    const size_t pixels = source.size() / 4, share = (pixels + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
      // The thread index is captured by value because the loop changes it while workers run. The
      // ranges do not overlap, so the workers write to the shared result without locks.
      workers.emplace_back([&, t] {
        const size_t end = std::min(pixels, (t + 1) * share);
        for (size_t p = t * share; p < end; ++p) {
          const uint8_t* in = &source[p * 4];
          uint8_t* out = &result[p * 4];
          out[0] = maps[0][in[0]];
          out[1] = maps[1][in[1]];
          out[2] = maps[2][in[2]];
          out[3] = in[3];
        }
      });
    }
    // All workers must be joined before the vector goes, as destroying a joinable thread
    // terminates the program. Starting and joining them is part of the measured time.
    for (auto& worker : workers) worker.join();
    benchmark::DoNotOptimize(result.data());
  }
}

Value curveRecord() {
  return eightAdjustments()[0];
}

// Used by both the GPU pass and its CPU reference, so the two work from the same tables.
Value levelsRecord() {
  return Value::dictionary(
      {{"objectType", 5},
       {"levelsArray", Value::array({0.1, 0.4, 0.9, 0.0, 0.5, 1.0, 0.2, 0.5, 0.8, 0.05,
                                     0.5, 1.0, 0.0, 1.0, 0.1, 0.9, 0.0, 1.0, 0.0, 0.95})}});
}

void BM_CurveLookup(benchmark::State& state) {
  lookupPass(state, curveRecord());
}

void BM_CurveLookup_Reference(benchmark::State& state) {
  KPLayerAdjustCurve curve;
  curve.readParams(curveRecord());
  cpuLookup(state, curve);
}

void BM_CurveLookup_Floor(benchmark::State& state) {
  lookupFloor(state);
}

void BM_LevelsLookup(benchmark::State& state) {
  lookupPass(state, levelsRecord());
}

void BM_LevelsLookup_Floor(benchmark::State& state) {
  lookupFloor(state);
}

void BM_LevelsLookup_Reference(benchmark::State& state) {
  KPLayerAdjustLevels levels;
  levels.readParams(levelsRecord());
  cpuLookup(state, levels);
}

}  // namespace

// Real time is what counts here, since the benchmark thread mostly waits for the GPU, or for
// workers in the CPU loops, and its own CPU time would miss that.
BENCHMARK(BM_ScreenComposite24LayersWith8Adjustments)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_ScreenComposite24LayersWith8Adjustments_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_CurveLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_CurveLookup_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_CurveLookup_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_LevelsLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_LevelsLookup_Floor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
BENCHMARK(BM_LevelsLookup_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(1.0));
