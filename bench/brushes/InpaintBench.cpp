// Object removal: the whole inpainting run (KPInpainter, until the target is
// final) on synthetic photo-like pictures of 1600 x 1600, 3000 x 3000 and
// 6000 x 4000 pixels with a round hole 120 pixels across in the middle, and
// on the 3000-pixel picture with holes of 30 to 960 pixels (arguments: width,
// height, hole diameter), against OpenCV's inpainting (Telea and
// Navier-Stokes, radius 3; cv::inpaint runs on one core) of the hole's
// bounding box grown by the radius and a margin, pasted back into the
// picture: the same bytes as over the whole picture, which the reference
// checks once before its timing. Before timing, BM_InpaintTelea checks that
// no pixel of the hole is left at its marking colour and that every pixel
// away from the hole is unchanged.
//
// The floor: the passes the driver makes (count and size per level from the
// driver's own rules), each reading its inputs once and writing its outputs,
// committed one after the other with no read-back, upload, wait or CPU work
// between them; the run waits once, at its end.
//
// The crop, and so the working size (380 -> 1600 for a hole of up to 190
// pixels), follows the hole, not the picture, and the field's work at each
// level follows the hole inside the crop: the time should grow with the
// hole's area and stay nearly flat across picture sizes.

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "brushes/KPInpaintPyramid.h"
#include "brushes/KPInpainter.h"
#include "brushes/KPNNF.h"
#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/ComputeCommandEncoder.h"
#include "platform/gpu/ComputePipelineState.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"
#include "support/ResultCheck.h"

namespace {

using namespace plat::gpu;

constexpr int kHoleDiameter = 120;

// A picture size and a hole, from a benchmark's arguments (width, height and
// hole diameter).
struct Scene {
  int width = 0;
  int height = 0;
  int hole = kHoleDiameter;

  static Scene of(const benchmark::State& state) {
    return {int(state.range(0)), int(state.range(1)), int(state.range(2))};
  }
};

// Smooth light, a few soft shapes, fine texture and noise, from a fixed seed.
const cv::Mat& photo(int width, int height) {
  static std::map<std::pair<int, int>, cv::Mat> pictures;
  cv::Mat& rgba = pictures[{width, height}];
  if (!rgba.empty()) return rgba;
  const int side = std::max(width, height);
  cv::Mat rgb(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / side;
      const double v = double(y) / side;
      const double texture = 12.0 * std::sin(x * 0.21) * std::cos(y * 0.17);
      rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(90 + 100 * u + texture),
                                          cv::saturate_cast<uint8_t>(120 + 60 * v - texture),
                                          cv::saturate_cast<uint8_t>(160 - 80 * u * v + texture / 2));
    }
  }
  for (int i = 0; i < 12; ++i) {
    const cv::Point centre(width * (i * 37 % 100) / 100, height * (i * 61 % 100) / 100);
    cv::circle(rgb, centre, side / 12, cv::Scalar(40 + i * 15, 200 - i * 10, 90 + i * 7), cv::FILLED,
               cv::LINE_AA);
  }
  cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 1.5);
  cv::Mat noise(height, width, CV_8UC3);
  cv::RNG rng(11);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 9);
  rgb += noise;
  cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
  return rgba;
}

const cv::Mat& photo(const Scene& scene) {
  return photo(scene.width, scene.height);
}

cv::Mat holeMask(const Scene& scene) {
  cv::Mat mask(scene.height, scene.width, CV_8UC1, cv::Scalar(0));
  cv::circle(mask, {scene.width / 2, scene.height / 2}, scene.hole / 2, cv::Scalar(255), cv::FILLED);
  return mask;
}

// What the hole is marked with: alpha 0 over a colour the picture has not.
const cv::Vec4b kMarking(255, 0, 255, 0);

// The picture with the hole marked.
std::shared_ptr<KPMetalImage> markedImage(const Scene& scene) {
  cv::Mat rgba = photo(scene).clone();
  rgba.setTo(kMarking, holeMask(scene));
  oZImage pixels(scene.width, scene.height);
  std::memcpy(pixels.pixelArray(), rgba.data, rgba.total() * 4);
  auto image = KPMetalImage::createWithSizeAndUsage({double(scene.width), double(scene.height)},
                                                    KPMetalImage::kReadWriteRenderUsage);
  image->updateTexture(pixels);
  return image;
}

void addContext(benchmark::State& state) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
}

// Whether `filled` has no pixel of the hole left at its marking colour and
// the colour of every pixel beyond the hole's edge (grown by what the run
// widens the mark by, and a little more) unchanged; its alpha is the mark's.
bool filledTheHoleAlone(benchmark::State& state, const cv::Mat& filled, const Scene& scene) {
  if (!benchcheck::expect(state, !filled.empty(), "the inpainted target could not be read")) return false;
  const cv::Mat hole = holeMask(scene);
  int leftMarked = 0;
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) {
      const cv::Vec4b pixel = filled.at<cv::Vec4b>(y, x);
      leftMarked += hole.at<uint8_t>(y, x) && pixel[0] == kMarking[0] && pixel[1] == kMarking[1] &&
                    pixel[2] == kMarking[2];
    }
  if (!benchcheck::expect(state, leftMarked == 0,
                          std::to_string(leftMarked) + " pixels of the hole are left at the marking colour"))
    return false;
  // A hole wider than 256 pixels is widened first, by a pixel and a soft
  // edge of three at a longer side of 1600: up to five such pixels here.
  const int side = std::max(scene.width, scene.height);
  const int reach = 4 + (scene.hole > 256 ? int(std::ceil(5.0 * side / 1600.0)) : 0);
  cv::Mat near;
  cv::dilate(hole, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * reach + 1, 2 * reach + 1}));
  cv::Mat outside, got;
  cv::cvtColor(photo(scene), outside, cv::COLOR_RGBA2RGB);
  cv::cvtColor(filled, got, cv::COLOR_RGBA2RGB);
  outside.setTo(cv::Scalar::all(0), near);
  got.setTo(cv::Scalar::all(0), near);
  return benchcheck::expectClose(state, "the colours away from the hole", got, outside, 0);
}

void BM_InpaintTelea(benchmark::State& state) {
  const Scene scene = Scene::of(state);
  const auto context = KPMetalContext::defaultContext();
  if (!context || !context->device()) return state.SkipWithError("no GPU device");
  const auto image = markedImage(scene);
  const auto target =
      KPMetalImage::createWithSizeAndUsage(image->size(), KPMetalImage::kReadWriteRenderUsage);
  KPInpainter inpainter;
  // Pipelines are built on first use; keep that out of the timing.
  if (inpainter.inpaintImageOnTarget(image, target) != KPInpainter::kDone)
    return state.SkipWithError("the run did not fill");
  if (!filledTheHoleAlone(state, benchcheck::readBack(target), scene)) return;
  for (auto _ : state) {
    inpainter.inpaintImageOnTarget(image, target);
    auto commandBuffer = context->newCommandBuffer();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  }
  addContext(state);
}

// The hole's bounding box grown by the radius and a margin, cut by the picture.
cv::Rect inpaintBox(const cv::Mat& mask, double radius) {
  const int grow = int(std::ceil(radius)) + 4;
  const cv::Rect box = cv::boundingRect(mask);
  return cv::Rect(box.x - grow, box.y - grow, box.width + 2 * grow, box.height + 2 * grow) &
         cv::Rect(0, 0, mask.cols, mask.rows);
}

void runOpenCv(benchmark::State& state, int method) {
  constexpr double kRadius = 3;
  const Scene scene = Scene::of(state);
  cv::Mat rgb;
  cv::cvtColor(photo(scene), rgb, cv::COLOR_RGBA2RGB);
  const cv::Mat mask = holeMask(scene);
  const cv::Rect box = inpaintBox(mask, kRadius);
  cv::Mat whole, result = rgb.clone(), inBox;
  const auto run = [&] {
    cv::inpaint(rgb(box), mask(box), inBox, kRadius, method);
    inBox.copyTo(result(box));
  };
  run();
  cv::inpaint(rgb, mask, whole, kRadius, method);
  if (!benchcheck::expectClose(state, "the box's inpainting pasted back against the whole picture's", result,
                               whole, 0))
    return;
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(result.data);
  }
  addContext(state);
}

void BM_InpaintTelea_Reference(benchmark::State& state) {
  runOpenCv(state, cv::INPAINT_TELEA);
}

void BM_InpaintNS(benchmark::State& state) {
  BM_InpaintTelea(state);
}

void BM_InpaintNS_Reference(benchmark::State& state) {
  runOpenCv(state, cv::INPAINT_NS);
}

// The floor's kernels: each reads its inputs once per pixel and writes its
// outputs.
const char* const kFloorKernels = R"(
struct Entry { int sourceIndex; float distance; };
//! kernel floor_field
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D source;
layout(binding = 1) uniform sampler2D destination;
layout(binding = 2) uniform sampler2D marker;
layout(std430, binding = 0) buffer Field { Entry field[]; };
layout(std430, binding = 1) readonly buffer Size { ivec2 size; };
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, size))) return;
  int k = p.x + p.y * size.x;
  vec4 sum = texelFetch(source, p, 0) + texelFetch(destination, p, 0) + texelFetch(marker, p, 0);
  field[k] = Entry(field[k].sourceIndex + 1, field[k].distance + sum.r);
}
//! kernel floor_copy_field
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) writeonly buffer Copy { Entry copy[]; };
layout(std430, binding = 1) readonly buffer Field { Entry field[]; };
layout(std430, binding = 2) readonly buffer Size { ivec2 size; };
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, size))) return;
  int k = p.x + p.y * size.x;
  copy[k] = field[min(k, field.length() - 1)];
}
//! kernel floor_render
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D source;
layout(binding = 1, rgba8) uniform writeonly image2D target;
layout(binding = 2) uniform sampler2D weights;
layout(std430, binding = 0) readonly buffer Field { Entry field[]; };
layout(std430, binding = 1) readonly buffer Size { ivec2 size; };
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(p, size))) return;
  vec4 colour = texelFetch(source, p, 0) * texelFetch(weights, p, 0).a;
  imageStore(target, p, colour + field[p.x + p.y * size.x].distance);
}
)";

// One level of the floor run: its three images and its field.
struct FloorLevel {
  uint32_t width = 0;
  uint32_t height = 0;
  std::shared_ptr<Texture> source;
  std::shared_ptr<Texture> destination;
  std::shared_ptr<Texture> weights;
  std::shared_ptr<Buffer> field;
  std::shared_ptr<Buffer> clone;
};

class FloorRun {
 public:
  FloorRun(std::shared_ptr<Device> device, int side) : device_(std::move(device)), side_(uint32_t(side)) {}

  bool build(std::string& error) {
    auto library = device_->newLibraryWithSource(kFloorKernels, error);
    if (!library) return false;
    fieldKernel_ = device_->newComputePipelineState(library->makeFunction("floor_field"), error);
    copyKernel_ = device_->newComputePipelineState(library->makeFunction("floor_copy_field"), error);
    renderKernel_ = device_->newComputePipelineState(library->makeFunction("floor_render"), error);
    oneInput_ = benchfloor::FloorPass::create(device_, 1, error);
    twoInputs_ = benchfloor::FloorPass::create(device_, 2, error);
    if (!fieldKernel_ || !copyKernel_ || !renderKernel_ || !oneInput_ || !twoInputs_) return false;
    planLevels();
    picture_ = newTexture(side_, side_);
    target_ = newTexture(side_, side_);
    crop_ = newTexture(cropSide_, cropSide_);
    cropCopy_ = newTexture(cropSide_, cropSide_);
    small_ = newTexture(std::min(cropSide_, 256u), std::min(cropSide_, 256u));
    working_ = newTexture(workingSide_, workingSide_);
    return true;
  }

  void run() {
    auto queue = device_->commandQueue();
    auto draw = [&](const benchfloor::FloorPass& pass, std::vector<std::shared_ptr<Texture>> inputs,
                    const std::shared_ptr<Texture>& target) {
      auto commandBuffer = queue->commandBuffer();
      pass.encode(*commandBuffer, inputs, target);
      commandBuffer->commit();
    };
    // Copy in, crop, threshold, pre-fill (the reduced copy and the
    // projection), scaling to the working size.
    draw(*oneInput_, {picture_}, target_);
    draw(*oneInput_, {target_}, crop_);
    draw(*oneInput_, {crop_}, cropCopy_);
    draw(*oneInput_, {crop_}, small_);
    draw(*twoInputs_, {small_, cropCopy_}, crop_);
    draw(*oneInput_, {crop_}, working_);
    draw(*oneInput_, {crop_}, working_);
    buildPyramid(draw);
    refine();
    // Lab to RGB, back to the crop's size, the projection.
    const auto& finest = levels_.back();
    draw(*oneInput_, {finest.destination}, finest.source);
    draw(*oneInput_, {finest.source}, crop_);
    draw(*twoInputs_, {crop_, picture_}, target_);
    auto last = queue->commandBuffer();
    last->commit();
    last->waitUntilCompleted();
  }

 private:
  std::shared_ptr<Texture> newTexture(uint32_t width, uint32_t height) const {
    TextureDescriptor descriptor;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.usage = TextureUsage::ShaderRead | TextureUsage::ShaderWrite | TextureUsage::RenderTarget;
    return device_->newTexture(descriptor);
  }

  // The level sizes, patch and cycles by the driver's own rules.
  void planLevels() {
    const double radius = kHoleDiameter / 2.0;
    const plat::Rect mark{double(side_) / 2 - radius, double(side_) / 2 - radius, 2.0 * radius, 2.0 * radius};
    const plat::Rect crop = KPInpainter::cropSquare(mark, {double(side_), double(side_)});
    cropSide_ = uint32_t(std::max(crop.size.width, crop.size.height));
    const float scale = KPInpainter::workingScale(cropSide_, KPInpainter::workingSizeCap(true, 0));
    workingSide_ = uint32_t(std::round(cropSide_ * double(scale)));
    patch_ = KPInpainter::patchSizeForLongerSide(workingSide_);
    const int count = KPInpaintPyramid::levelCountForPatch(patch_);
    const auto coarsest = uint32_t(KPInpaintPyramid::coarsestLongerSide(workingSide_, count));
    for (int i = 0; i < count; ++i) {
      FloorLevel level;
      level.width = level.height = coarsest << i;
      level.source = newTexture(level.width, level.height);
      level.destination = newTexture(level.width, level.height);
      level.weights = newTexture(level.width, level.height);
      const size_t bytes = size_t(level.width) * level.height * sizeof(KPNNF::Entry);
      level.field = device_->newBuffer(bytes);
      level.clone = device_->newBuffer(bytes);
      levels_.push_back(level);
    }
  }

  template <typename Draw>
  void buildPyramid(const Draw& draw) {
    const size_t lastComputed = levels_.size() - 3;
    for (size_t i = 0; i < levels_.size(); ++i) {
      auto& level = levels_[i];
      draw(*oneInput_, {working_}, level.source);
      if (i + 1 < levels_.size()) {
        draw(*oneInput_, {level.source}, level.destination);
        draw(*oneInput_, {level.source}, level.destination);
        draw(*oneInput_, {level.destination}, level.source);
      } else {
        draw(*oneInput_, {level.source}, level.destination);
      }
      draw(*oneInput_, {i > lastComputed ? levels_[lastComputed].weights : level.destination}, level.weights);
    }
  }

  void dispatch(const std::shared_ptr<ComputePipelineState>& kernel, const FloorLevel& level,
                const std::shared_ptr<Buffer>& first, const std::shared_ptr<Buffer>& second) {
    auto commandBuffer = device_->commandQueue()->commandBuffer();
    auto encoder = commandBuffer->computeCommandEncoder();
    encoder->setComputePipelineState(kernel);
    const int32_t size[2] = {int32_t(level.width), int32_t(level.height)};
    if (kernel != copyKernel_) {
      encoder->setTexture(level.source, 0);
      encoder->setTexture(level.destination, 1);
      encoder->setTexture(level.weights, 2);
    }
    encoder->setBuffer(first, 0, 0);
    if (second) encoder->setBuffer(second, 0, 1);
    encoder->setBytes(size, sizeof(size), second ? 2 : 1);
    encoder->dispatchThreads({level.width, level.height, 1}, {8, 8, 1});
    encoder->endEncoding();
    commandBuffer->commit();
  }

  // The search, rebuild and alpha-fill passes of the driver, level by level.
  void refine() {
    const int coarseLevels = KPInpainter::coarseLevelsForPatch(patch_);
    for (size_t i = 0; i < levels_.size(); ++i) {
      auto& level = levels_[i];
      if (i == 0) {
        dispatch(fieldKernel_, level, level.field, nullptr);
      } else {
        dispatch(copyKernel_, level, level.field, levels_[i - 1].field);
      }
      const int cycles = KPInpainter::cyclesForLevel(int64_t(i));
      for (int cycle = 0; cycle < cycles; ++cycle) {
        if (i == 0 || cycle > 0) {
          for (int pass = 0; pass < 5; ++pass) {
            if (int(i) < coarseLevels) {
              dispatch(fieldKernel_, level, level.field, nullptr);
              if (patch_ >= 6) dispatch(fieldKernel_, level, level.field, nullptr);
              dispatch(fieldKernel_, level, level.field, nullptr);
            }
            dispatch(fieldKernel_, level, level.field, nullptr);
          }
        }
        // The rebuilds the driver reads: each before a level's next cycle,
        // and the finest level's last.
        if (i > 0 && (cycle + 1 < cycles || i + 1 == levels_.size())) {
          dispatch(copyKernel_, level, level.clone, level.field);
          // The clone's images and the normalisation's two passes over it.
          auto commandBuffer = device_->commandQueue()->commandBuffer();
          oneInput_->encode(*commandBuffer, {level.source}, level.weights);
          oneInput_->encode(*commandBuffer, {level.destination}, level.weights);
          commandBuffer->commit();
          dispatch(renderKernel_, level, level.clone, nullptr);
        }
      }
    }
  }

  std::shared_ptr<Device> device_;
  uint32_t side_;
  uint32_t cropSide_ = 0;
  uint32_t workingSide_ = 0;
  int32_t patch_ = 5;
  std::shared_ptr<ComputePipelineState> fieldKernel_;
  std::shared_ptr<ComputePipelineState> copyKernel_;
  std::shared_ptr<ComputePipelineState> renderKernel_;
  std::unique_ptr<benchfloor::FloorPass> oneInput_;
  std::unique_ptr<benchfloor::FloorPass> twoInputs_;
  std::shared_ptr<Texture> picture_;
  std::shared_ptr<Texture> target_;
  std::shared_ptr<Texture> crop_;
  std::shared_ptr<Texture> cropCopy_;
  std::shared_ptr<Texture> small_;
  std::shared_ptr<Texture> working_;
  std::vector<FloorLevel> levels_;
};

void BM_InpaintTelea_Floor(benchmark::State& state) {
  const auto context = KPMetalContext::defaultContext();
  if (!context || !context->device()) return state.SkipWithError("no GPU device");
  FloorRun floor(context->device(), int(state.range(0)));
  std::string error;
  if (!floor.build(error)) return state.SkipWithError(error.c_str());
  floor.run();
  for (auto _ : state) floor.run();
  addContext(state);
}

// The picture sizes with the 120-pixel hole, then the hole sizes on the
// 3000-pixel picture (arguments width, height, hole diameter).
void scenes(benchmark::internal::Benchmark* benchmark) {
  for (const auto& size : {std::pair{1600, 1600}, {3000, 3000}, {6000, 4000}})
    benchmark->Args({size.first, size.second, kHoleDiameter});
  for (const int hole : {30, 60, 240, 480, 960}) benchmark->Args({3000, 3000, hole});
}

BENCHMARK(BM_InpaintTelea)
    ->Apply(scenes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(1));
BENCHMARK(BM_InpaintTelea_Reference)->Apply(scenes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InpaintTelea_Floor)
    ->Arg(1600)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(1));
BENCHMARK(BM_InpaintNS)
    ->Args({1600, 1600, kHoleDiameter})
    ->Args({3000, 3000, kHoleDiameter})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::iterations(1));
BENCHMARK(BM_InpaintNS_Reference)
    ->Args({1600, 1600, kHoleDiameter})
    ->Args({3000, 3000, kHoleDiameter})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
