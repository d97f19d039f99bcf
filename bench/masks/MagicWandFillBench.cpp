// The magic wand's region step: the contour fill as the wand runs it, in
// place on its CPU-shared working image, over a square marking whose seed
// region covers about half the image with holes and a ragged edge, against
// OpenCV's floodFill from the same seed on the same marking as an 8-bit
// image, 4-connected as the wand's region is. Sides 800 and 1600 (the wand's
// working sizes) and 4096. Each iteration starts from the untouched marking
// (restored outside the timing); before timing, the fill's region must be the
// reference's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "extraction/oZContourFiller.h"
#include "gpu/KPCVImage.h"
#include "gpu/KPMetalImage.h"

namespace {

// The pattern is drawn at this side and sampled at the others, so every
// side shows the same picture.
constexpr int kPatternSide = 4096;

// Candidates left of a wavy edge near the middle, less a grid of round holes.
bool marked(int x, int y) {
  const double edge = kPatternSide / 2 + 180 * std::sin(y / 37.0) + 60 * std::sin(y / 5.0);
  if (x >= edge) return false;
  const int hx = x % 256 - 128, hy = y % 256 - 128;
  return hx * hx + hy * hy > 30 * 30;
}

cv::Point seedFor(int side) {
  return {1000 * side / kPatternSide, 2048 * side / kPatternSide};
}

const cv::Mat& marking(int side) {
  static std::map<int, cv::Mat> masks;
  auto& mask = masks[side];
  if (mask.empty()) {
    mask.create(side, side, CV_8UC1);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        mask.at<uint8_t>(y, x) = marked(x * kPatternSide / side, y * kPatternSide / side) ? 255 : 0;
  }
  return mask;
}

// The marking as the colour-distance pass leaves it: red 255 on candidates,
// alpha 255 everywhere.
const std::vector<uint8_t>& markedRgba(int side) {
  static std::map<int, std::vector<uint8_t>> images;
  auto& rgba = images[side];
  if (rgba.empty()) {
    rgba.assign(size_t(side) * size_t(side) * 4, 0);
    const cv::Mat& mask = marking(side);
    for (size_t i = 0; i < size_t(side) * size_t(side); ++i) {
      rgba[i * 4] = mask.data[i];
      rgba[i * 4 + 3] = 255;
    }
  }
  return rgba;
}

void addCores(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

// The wand's working image holding the marking, and the fill run on it.
class WandFill {
 public:
  explicit WandFill(int side)
      : side_(side), working_(KPMetalImage::createCoreVideoImageWithSize({double(side), double(side)})) {}

  void restore() {
    const auto& pristine = markedRgba(side_);
    int extra = 0;
    uint8_t* bytes = working_->lock(extra);
    for (int y = 0; y < side_; ++y)
      std::memcpy(bytes + rowBytes(extra, y), pristine.data() + size_t(y) * size_t(side_) * 4,
                  size_t(side_) * 4);
    working_->unlock();
  }

  void fill() {
    const cv::Point seed = seedFor(side_);
    KPCVImage view(working_);
    filler_.floodFillAtPointFillMode(view, {double(seed.x), double(seed.y)}, 0);
    view.destroy();
  }

  // The filled region: 255 where the fill cleared the alpha.
  cv::Mat region() {
    cv::Mat result(side_, side_, CV_8UC1);
    int extra = 0;
    const uint8_t* bytes = working_->lock(extra);
    for (int y = 0; y < side_; ++y)
      for (int x = 0; x < side_; ++x)
        result.at<uint8_t>(y, x) = bytes[rowBytes(extra, y) + size_t(x) * 4 + 3] ? 0 : 255;
    working_->unlock();
    return result;
  }

  const KPMetalImage* image() const { return working_.get(); }

 private:
  size_t rowBytes(int extra, int y) const { return size_t(y) * (size_t(side_) * 4 + size_t(extra)); }

  int side_;
  std::shared_ptr<KPMetalImage> working_;
  oZContourFiller filler_;
};

// OpenCV's 4-connected fill of the marking from the seed, in place.
void referenceFill(cv::Mat& image, int side) {
  cv::floodFill(image, seedFor(side), cv::Scalar(128), nullptr, cv::Scalar(), cv::Scalar(), 4);
}

// Whether the wand fills the reference's region. The fill treats the image's
// outermost ring as wall and then gives it its inner neighbour's state, so
// the ring is left out and the reference fills inside it.
bool fillMatchesReference(WandFill& wand, int side) {
  wand.restore();
  wand.fill();
  cv::Mat reference = marking(side).clone();
  cv::rectangle(reference, {0, 0}, {side - 1, side - 1}, cv::Scalar(0));
  referenceFill(reference, side);
  const cv::Rect inside(1, 1, side - 2, side - 2);
  const cv::Mat expected = reference(inside) == 128;
  return cv::countNonZero(wand.region()(inside) != expected) == 0;
}

void BM_MagicWandFill(benchmark::State& state) {
  const int side = int(state.range(0));
  WandFill wand(side);
  if (!fillMatchesReference(wand, side))
    return state.SkipWithError("the fill's region is not the reference's");
  for (auto _ : state) {
    state.PauseTiming();
    wand.restore();
    state.ResumeTiming();
    wand.fill();
    benchmark::DoNotOptimize(wand.image());
  }
  addCores(state);
}

void BM_MagicWandFill_Reference(benchmark::State& state) {
  const int side = int(state.range(0));
  cv::Mat image;
  // Once before timing, as the wand's fill runs once in its check: a first
  // run pays for first use of the memory it touches.
  marking(side).copyTo(image);
  referenceFill(image, side);
  for (auto _ : state) {
    state.PauseTiming();
    marking(side).copyTo(image);
    state.ResumeTiming();
    referenceFill(image, side);
    benchmark::DoNotOptimize(image.data);
  }
  addCores(state);
}

BENCHMARK(BM_MagicWandFill)->Arg(800)->Arg(1600)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagicWandFill_Reference)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
