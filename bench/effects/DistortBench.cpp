// The distortions at 4096 x 4096 on this GPU, each run waited for:
//
// BM_Swirl: the swirl pass at amount 1 over a circle of half the side,
// against cv::remap (bilinear, constant border, all cores) of the same law's
// float map, and against the floor pass (one read of the layer, one write).
//
// BM_WarpMesh: the warp's fine-grid pass (a 513 x 513 grid bent by fixed
// strokes; its fragment only copies) against cv::remap of the map that grid
// draws (made outside the timing by rasterising its triangles), and against
// the same floor. Its counters give the grid's vertices (525 312), those
// drawn, those of the part at rest (read unfiltered) and the pieces its bent
// part is handed to the rasteriser in. Before timing it checks that its
// bytes are those of the compacted strip read filtered.
// BM_WarpMesh_Compacted draws that strip (the pass before the cells at rest
// were split off), BM_WarpMesh_WholeStrip all 525 312 vertices as they come.
// The warp's counters rasterCpuMs and otherCpuMs give the CPU time per run of
// the rasteriser's threads and of the others (the GPU thread's vertex stage
// and triangle set-up); the machine's load stretches wall time, not these.
//
// Steps that price the split drawing's parts, its bent part drawn at once
// (not handed to the rasteriser in pieces): BM_WarpMesh_OneDraw as it is,
// BM_WarpMesh_Nearest with the bent part read unfiltered (the triangles'
// price with a copying fragment), BM_WarpMesh_BentOnly the bent part alone
// and BM_WarpMesh_BentOnlyNearest that read unfiltered.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "effects/blur/KPMeshGrid.h"
#include "effects/blur/KPSwirlFilter.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMeshFilter.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/SamplerState.h"
#include "support/FilterPassTiming.h"
#include "support/FloorPass.h"
#include "support/ResultCheck.h"

namespace {

constexpr int kDistortSide = 4096;
constexpr float kSwirlRadius = kDistortSide / 2.0f;

void useBenchDataFolder() {
  static const bool once = [] {
    const auto folder = std::filesystem::temp_directory_path() / "vorandel-distort-bench";
    std::filesystem::create_directories(folder);
    plat::Paths::setDataDirectory(folder);
    return true;
  }();
  (void)once;
}

cv::Mat distortPixels() {
  cv::Mat pixels(kDistortSide, kDistortSide, CV_8UC4);
  uint32_t state = 2024;
  for (auto it = pixels.begin<cv::Vec4b>(); it != pixels.end<cv::Vec4b>(); ++it) {
    state = state * 1664525u + 1013904223u;
    *it = cv::Vec4b(uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), 255);
  }
  return pixels;
}

std::shared_ptr<KPMetalImage> distortImage() {
  const cv::Mat pixels = distortPixels();
  oZImage image(kDistortSide, kDistortSide);
  std::memcpy(image.pixelArray(), pixels.data, pixels.total() * 4);
  return KPMetalImage::createWithImage(image);
}

// The pass over a 4096 x 4096 layer, `params` handed to it first; `drew`
// checks its first target before the timing.
void runDistortPass(benchmark::State& state, const std::shared_ptr<KPFilterProjector>& pass,
                    const plat::Value& params,
                    const std::function<bool(const std::shared_ptr<KPMetalImage>&)>& drew = nullptr) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  pass->updateParams(params);
  benchpass::timeApplyingPass(state, *pass, distortImage(), drew);
}

void runDistortFloor(benchmark::State& state) {
  benchpass::timeFloorPass(state, distortImage());
}

// cv::remap of the layer by `map` (pixel positions, floats). The float map
// is the faster form here: converted to OpenCV's fixed-point form
// (CV_16SC2), it gives the same bytes but ran slower (13.4 against 11.7 ms
// at 4096 x 4096, alternated, on an idle 8-core machine).
void runRemap(benchmark::State& state, const cv::Mat& map) {
  const cv::Mat source = distortPixels();
  cv::Mat result;
  for (auto _ : state) {
    cv::remap(source, result, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(result.data);
  }
}

// --- swirl

// Where the swirl reads each pixel (pixel coordinates, texel centres at
// integers as cv::remap counts them).
cv::Mat swirlMap() {
  cv::Mat map(kDistortSide, kDistortSide, CV_32FC2);
  const float c = kDistortSide / 2.0f;
  for (int y = 0; y < kDistortSide; ++y)
    for (int x = 0; x < kDistortSide; ++x) {
      const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
      const float t = std::hypot(dx, dy) / kSwirlRadius;
      float fx = dx, fy = dy;
      if (t < 1) {
        const float angle = 3.14159265f * (1 - t) * (1 - t);
        fx = std::cos(angle) * dx - std::sin(angle) * dy;
        fy = std::sin(angle) * dx + std::cos(angle) * dy;
      }
      map.at<cv::Vec2f>(y, x) = cv::Vec2f(c + fx - 0.5f, c + fy - 0.5f);
    }
  return map;
}

// Whether the swirl's first target is the reference's image (edges
// replicated, as the pass clamps its reads): cv::remap weighs by 32nds of a
// pixel, so over this noise a channel may differ by a
// few steps, but no more than 12 and at no more than one channel in a
// thousand beyond 4; and it must differ from the unmoved layer.
bool swirlDrewTheReference(const std::shared_ptr<KPMetalImage>& target) {
  const auto drawn = target->getPixelRepresentation();
  if (!drawn) return false;
  const cv::Mat source = distortPixels();
  cv::Mat want;
  cv::remap(source, want, swirlMap(), cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const uint8_t* got = drawn->pixelArray();
  size_t beyondFew = 0, moved = 0;
  int worst = 0;
  for (size_t i = 0; i < want.total() * 4; ++i) {
    const int off = std::abs(int(got[i]) - int(want.data[i]));
    worst = std::max(worst, off);
    beyondFew += off > 4;
    moved += got[i] != source.data[i];
  }
  return worst <= 12 && beyondFew * 1000 <= want.total() * 4 && moved * 2 > want.total() * 4;
}

void swirl(benchmark::State& state) {
  useBenchDataFolder();
  plat::Value::Dictionary params;
  params.set("swirlAmount", plat::Value(1.0));
  params.set("swirlRadius", plat::Value(double(kSwirlRadius)));
  runDistortPass(state, KPFilterProjector::create<KPSwirlFilter>(), plat::Value(std::move(params)),
                 swirlDrewTheReference);
}

void swirlReference(benchmark::State& state) {
  runRemap(state, swirlMap());
}

// --- warp

// A 513 x 513 grid bent by a few fixed strokes across the layer.
KPMeshGrid bentGrid() {
  KPMeshGrid grid(KPMeshGrid::kLongSidePoints, KPMeshGrid::kLongSidePoints);
  const plat::Size shown{768, 768};
  const std::array<std::array<plat::Point, 2>, 4> strokes{{{{{0.3, 0.3}, {0.4, 0.35}}},
                                                           {{{0.7, 0.5}, {0.6, 0.6}}},
                                                           {{{0.5, 0.8}, {0.5, 0.7}}},
                                                           {{{0.2, 0.7}, {0.3, 0.6}}}}};
  for (const auto& stroke : strokes)
    for (int k = 0; k < 10; ++k) grid.movePointsFromToPoint(stroke[0], stroke[1], shown, 150, 1, nullptr);
  return grid;
}

plat::Value warpParams(const KPMeshGrid& grid) {
  const std::vector<float> strip = grid.strip(true);
  plat::Value params = plat::Value::dictionary();
  params[KPMeshFilter::kVerticesKey] = plat::Value::data(strip.data(), strip.size() * sizeof(float));
  params[KPMeshFilter::kVerticesCountKey] = int64_t(strip.size());
  params[KPMeshFilter::kHighResSizeXKey] = grid.highResSizeX();
  params[KPMeshFilter::kHighResSizeYKey] = grid.highResSizeY();
  params[KPMeshFilter::kLowResSizeXKey] = grid.lowResSizeX();
  params[KPMeshFilter::kLowResSizeYKey] = grid.lowResSizeY();
  params[KPMeshFilter::kUseHighResolutionKey] = true;
  params[KPMeshFilter::kParamIDKey] = 1;
  return params;
}

// The bent grid's pass drawn as `drawing` asks, once, read back.
std::shared_ptr<oZImage> warpOnce(const std::shared_ptr<KPMetalImage>& input,
                                  KPMeshFilter::GridDrawing drawing) {
  const auto mesh = KPFilterProjector::create<KPMeshFilter>();
  mesh->setGridDrawing(drawing);
  mesh->setApplying(true);
  mesh->updateParams(warpParams(bentGrid()));
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  mesh->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
      input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target);
  return target->getPixelRepresentation();
}

// CPU seconds the process's threads have used so far: the rasteriser's
// worker threads ("llvmpipe-N") and all others (the draw calls' vertex
// stage and triangle set-up run on the GPU thread, one thread).
struct ThreadCpu {
  double raster = 0, other = 0;
};

ThreadCpu threadCpu() {
  ThreadCpu cpu;
  const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    std::string stat;
    std::getline(std::ifstream(task.path() / "stat"), stat);
    // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number)
      if (number >= 14) ticks += std::stod(field);
    (comm.rfind("llvmpipe", 0) == 0 ? cpu.raster : cpu.other) += ticks * tick;
  }
  return cpu;
}

// Where the pass's time goes, as counters: CPU milliseconds per run on the
// rasteriser's threads and on the others, over a few runs after the timing
// (the machine's load stretches wall time, not these).
void countThreadCpu(benchmark::State& state, KPFilterProjector& pass) {
  constexpr int kRuns = 8;
  const auto input = distortImage();
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  const auto run = [&] { benchpass::runPassOnce(pass, input, target); };
  run();
  const ThreadCpu before = threadCpu();
  for (int i = 0; i < kRuns; ++i) run();
  const ThreadCpu after = threadCpu();
  state.counters["rasterCpuMs"] = (after.raster - before.raster) * 1000 / kRuns;
  state.counters["otherCpuMs"] = (after.other - before.other) * 1000 / kRuns;
}

// The shares of the layer the bent grid's part at rest and its bent part
// cover (the bent part's folds counted as often as they are drawn).
void countSplitShares(benchmark::State& state) {
  const KPMeshGrid grid = bentGrid();
  const std::vector<float> strip = grid.strip(true);
  const auto coordinates = KPMeshFilter::gridTextureCoordinates(grid.highResSizeX(), grid.highResSizeY());
  const auto split = KPMeshFilter::splitGridStripAtRest(strip.data(), coordinates.data(), grid.highResSizeX(),
                                                        grid.highResSizeY());
  // A strip's triangles' area over the unit quad's (4).
  const auto share = [](const std::vector<float>& p) {
    double area = 0;
    for (size_t i = 0; i + 5 < p.size(); i += 2)
      area +=
          std::abs((p[i + 2] - p[i]) * (p[i + 5] - p[i + 1]) - (p[i + 4] - p[i]) * (p[i + 3] - p[i + 1])) / 2;
    return area / 4;
  };
  state.counters["restShare"] = share(split.restPositions);
  state.counters["bentShare"] = share(split.bentPositions);
}

void warpMeshDrawn(benchmark::State& state, const std::shared_ptr<KPMeshFilter>& mesh,
                   KPMeshFilter::GridDrawing drawing) {
  useBenchDataFolder();
  mesh->setGridDrawing(drawing);
  runDistortPass(state, mesh, warpParams(bentGrid()));
  if (state.error_occurred()) return;
  state.counters["gridVertices"] = mesh->lastVertexCount();
  state.counters["drawnVertices"] = mesh->lastDrawnVertexCount();
  state.counters["restVertices"] = mesh->lastRestVertexCount();
  state.counters["bentPieces"] = mesh->lastPieceCount();
  countSplitShares(state);
  countThreadCpu(state, *mesh);
}

void warpMeshDrawn(benchmark::State& state, KPMeshFilter::GridDrawing drawing) {
  warpMeshDrawn(state, KPFilterProjector::create<KPMeshFilter>(), drawing);
}

// The split drawing with its bent part drawn at once and changed, to price
// the parts of the pass: `nearest` reads the bent part unfiltered (what the
// triangles cost with a copying fragment), `bentOnly` leaves out the part at
// rest.
class WarpStepMeshFilter : public KPMeshFilter {
 public:
  WarpStepMeshFilter(bool nearest, bool bentOnly) : nearest_(nearest), bentOnly_(bentOnly) {
    setVerticesPerPiece(std::numeric_limits<int>::max());
  }

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override {
    if (!bentOnly_) KPMeshFilter::composeCommandEncoderForInput(encoder, input);
    if (!sampler_) {
      plat::gpu::SamplerDescriptor descriptor;
      descriptor.minFilter = descriptor.magFilter =
          nearest_ ? plat::gpu::SamplerFilter::Nearest : plat::gpu::SamplerFilter::Linear;
      sampler_ = metalContext()->device()->newSamplerState(descriptor);
    }
    encoder.setFragmentSamplerState(sampler_, 0);
  }

 private:
  bool nearest_, bentOnly_;
  std::shared_ptr<plat::gpu::SamplerState> sampler_;
};

void warpMeshStep(benchmark::State& state, bool nearest, bool bentOnly) {
  warpMeshDrawn(state, KPFilterProjector::create<WarpStepMeshFilter>(nearest, bentOnly),
                KPMeshFilter::GridDrawing::SplitAtRest);
}

void warpMesh(benchmark::State& state) {
  if (!KPMetalContext::defaultContext()->device()) return state.SkipWithError("no GPU device");
  const auto input = distortImage();
  const auto split = warpOnce(input, KPMeshFilter::GridDrawing::SplitAtRest);
  const auto compacted = warpOnce(input, KPMeshFilter::GridDrawing::CompactedStrip);
  const size_t bytes = size_t(kDistortSide) * kDistortSide * 4;
  if (!split || !compacted || std::memcmp(split->pixelArray(), compacted->pixelArray(), bytes) != 0)
    return state.SkipWithError("the split grid does not draw the compacted strip's bytes");
  // The layer is opaque and the target cleared: a pixel of alpha 0 is one no
  // triangle covered.
  size_t undrawn = 0;
  for (size_t i = 3; i < bytes; i += 4) undrawn += split->pixelArray()[i] == 0;
  state.counters["undrawnPixels"] = double(undrawn);
  warpMeshDrawn(state, KPMeshFilter::GridDrawing::SplitAtRest);
}

void warpMeshOneDraw(benchmark::State& state) {
  auto mesh = KPFilterProjector::create<KPMeshFilter>();
  mesh->setVerticesPerPiece(std::numeric_limits<int>::max());
  warpMeshDrawn(state, mesh, KPMeshFilter::GridDrawing::SplitAtRest);
}

void warpMeshNearest(benchmark::State& state) {
  warpMeshStep(state, true, false);
}

void warpMeshBentOnly(benchmark::State& state) {
  warpMeshStep(state, false, true);
}

void warpMeshBentOnlyNearest(benchmark::State& state) {
  warpMeshStep(state, true, true);
}

void warpMeshCompacted(benchmark::State& state) {
  warpMeshDrawn(state, KPMeshFilter::GridDrawing::CompactedStrip);
}

void warpMeshWholeStrip(benchmark::State& state) {
  warpMeshDrawn(state, KPMeshFilter::GridDrawing::WholeStrip);
}

// The map the bent grid draws: each cell's two triangles rasterised, the
// rest position interpolated over them; pixels no triangle covers read
// outside the image (cleared, as the pass leaves them).
cv::Mat warpMap() {
  const KPMeshGrid grid = bentGrid();
  cv::Mat map(kDistortSide, kDistortSide, CV_32FC2, cv::Scalar(-10, -10));
  const double side = kDistortSide;
  const auto fill = [&](std::array<plat::Point, 3> at, std::array<plat::Point, 3> from) {
    for (auto& p : at) p = {p.x * side, p.y * side};
    const double area = (at[1].x - at[0].x) * (at[2].y - at[0].y) - (at[2].x - at[0].x) * (at[1].y - at[0].y);
    if (std::abs(area) < 1e-12) return;
    const int x0 = std::max(0, int(std::floor(std::min({at[0].x, at[1].x, at[2].x}))));
    const int x1 = std::min(kDistortSide - 1, int(std::ceil(std::max({at[0].x, at[1].x, at[2].x}))));
    const int y0 = std::max(0, int(std::floor(std::min({at[0].y, at[1].y, at[2].y}))));
    const int y1 = std::min(kDistortSide - 1, int(std::ceil(std::max({at[0].y, at[1].y, at[2].y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double w1 =
            ((px - at[0].x) * (at[2].y - at[0].y) - (at[2].x - at[0].x) * (py - at[0].y)) / area;
        const double w2 =
            ((at[1].x - at[0].x) * (py - at[0].y) - (px - at[0].x) * (at[1].y - at[0].y)) / area;
        const double w0 = 1 - w1 - w2;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double u = w0 * from[0].x + w1 * from[1].x + w2 * from[2].x;
        const double v = w0 * from[0].y + w1 * from[1].y + w2 * from[2].y;
        map.at<cv::Vec2f>(y, x) = cv::Vec2f(float(u * side - 0.5), float(v * side - 0.5));
      }
  };
  for (int row = 0; row + 1 < grid.pointsY(); ++row)
    for (int column = 0; column + 1 < grid.pointsX(); ++column) {
      const auto p = [&](int c, int r) { return grid.point(c, r); };
      const auto e = [&](int c, int r) { return grid.restPoint(c, r); };
      fill({p(column, row), p(column + 1, row), p(column, row + 1)},
           {e(column, row), e(column + 1, row), e(column, row + 1)});
      fill({p(column + 1, row), p(column + 1, row + 1), p(column, row + 1)},
           {e(column + 1, row), e(column + 1, row + 1), e(column, row + 1)});
    }
  return map;
}

void warpReference(benchmark::State& state) {
  runRemap(state, warpMap());
}

const bool registered = [] {
  for (const auto& [name, run] : std::vector<std::pair<std::string, void (*)(benchmark::State&)>>{
           {"BM_Swirl", swirl},
           {"BM_Swirl_Reference", swirlReference},
           {"BM_Swirl_Floor", runDistortFloor},
           {"BM_WarpMesh", warpMesh},
           {"BM_WarpMesh_OneDraw", warpMeshOneDraw},
           {"BM_WarpMesh_Nearest", warpMeshNearest},
           {"BM_WarpMesh_BentOnly", warpMeshBentOnly},
           {"BM_WarpMesh_BentOnlyNearest", warpMeshBentOnlyNearest},
           {"BM_WarpMesh_Compacted", warpMeshCompacted},
           {"BM_WarpMesh_WholeStrip", warpMeshWholeStrip},
           {"BM_WarpMesh_Reference", warpReference},
           {"BM_WarpMesh_Floor", runDistortFloor}})
    benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond)->UseRealTime();
  return true;
}();

}  // namespace
