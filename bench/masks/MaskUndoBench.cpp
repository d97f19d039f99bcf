// One mask undo with a full window of 25 merge steps, each a full-size
// snapshot of a 4096 x 4096 layer: the GPU replay from the step files against
// a straightforward CPU replay of the same files into an 8-bit alpha.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "masks/oZMaskAction.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "support/BenchMain.h"
#include "support/FloorPass.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 4096;
constexpr int kSteps = 25;

void finishGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// A session folder holding the start mask and 25 full-size merge steps.
class UndoSession {
 public:
  UndoSession() : folder_(fs::temp_directory_path() / ("vorandel-mask-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
    plat::Paths::setDataDirectory(folder_);
    plat::RunLoop::resetMain(std::make_shared<plat::VirtualClock>());
    oZCommon::setSessionFolder("bench");
    fs::create_directories(oZCommon::getLibraryFolder(true));
    const auto appData = oZAppData::getAppData();
    oZImage pixels(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) pixels.getPixelY(x, y)[3] = uint8_t(128 + (x ^ y) % 128);
    start_.assign(size_t(kSide) * kSide, 0);
    for (size_t i = 0; i < start_.size(); ++i) start_[i] = pixels.pixelArray()[i * 4 + 3];
    layer_ = KPLayer::initWithTexture(KPMetalImage::createWithImage(pixels));
    auto stack = std::make_shared<KPLayerStack>();
    stack->setCurrentLayerIndex(stack->addLayer(layer_));
    appData->setLayerStack(stack);
    history_ = appData->maskHistory();
    history_->setStartMask(layer_->image()->createDuplicate());
    for (int step = 0; step < kSteps; ++step) {
      auto snapshot = std::make_shared<oZImage8Bit>(plat::Size{kSide, kSide});
      for (int i = 0; i < kSide * kSide; ++i)
        snapshot->pixelBuffer()[i] = uint8_t(255 - (i * 7 + step * 31) % 64);
      oZImage rgba(kSide, kSide);
      snapshot->copyToChannel(rgba, 3);
      history_->commitAction(*oZMaskAction::initWithImageAndBoundingRectIsNegativeType(
          &rgba, {0, 0, 1, 1}, false, oZMaskActionMerge));
    }
    finishGpuWork();
  }
  ~UndoSession() {
    history_->resetHistory();
    oZAppData::releaseSharedInstance();
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  const std::vector<uint8_t>& start() const { return start_; }
  oZMaskHistory& history() { return *history_; }
  KPLayer& layer() { return *layer_; }
  fs::path stepPath(int number) const {
    return oZCommon::getLibraryFolder(true) / oZMaskHistory::stepFileName(number);
  }

 private:
  fs::path folder_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<oZMaskHistory> history_;
  std::vector<uint8_t> start_;
};

UndoSession& session() {
  static UndoSession instance;
  return instance;
}

// A step file: the action's header, the image's (format, height, width), the
// values and a table of one 32-bit row offset per row.
constexpr size_t kValuesOffset = 41 + 12;
constexpr size_t kFileSize = kValuesOffset + size_t(kSide) * kSide + size_t(kSide) * 4;

// A step file's whole bytes, in one read.
bool readWhole(const fs::path& path, std::vector<char>& bytes) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return false;
  bytes.resize(size);
  std::ifstream in(path, std::ios::binary);
  return bool(in.read(bytes.data(), std::streamsize(size)));
}

// alpha = alpha * values / 255, rounded, in blocks on every core.
void multiplyInto(std::vector<uint8_t>& alpha, const uint8_t* values) {
  constexpr int kBlock = 1 << 16;
  const int blocks = int((alpha.size() + kBlock - 1) / kBlock);
  cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range& range) {
    const size_t end = std::min(alpha.size(), size_t(range.end) * kBlock);
    for (size_t i = size_t(range.start) * kBlock; i < end; ++i)
      alpha[i] = uint8_t((alpha[i] * values[i] + 127) / 255);
  });
}

// The window's steps replayed on the CPU into the start alpha: each step file
// read with one read and its values multiplied in, rounded, on every core.
bool replayOnCpu(UndoSession& undoSession, std::vector<uint8_t>& alpha, std::vector<char>& file) {
  alpha = undoSession.start();
  for (int number = 1; number < kSteps; ++number) {
    if (!readWhole(undoSession.stepPath(number), file) || file.size() != kFileSize) return false;
    multiplyInto(alpha, reinterpret_cast<const uint8_t*>(file.data() + kValuesOffset));
  }
  return true;
}

// One undo, checked once before the timing against the CPU replay (the GPU
// rounds in floating point: within 1).
void BM_MaskUndo(benchmark::State& state) {
  auto& undoSession = session();
  oZMaskTool tool;
  const auto undo = [&tool] {
    const bool undone = tool.undo();
    finishGpuWork();
    return undone;
  };
  if (!undo()) return state.SkipWithError("nothing was undone");
  std::vector<uint8_t> expected;
  std::vector<char> file;
  if (!replayOnCpu(undoSession, expected, file))
    return state.SkipWithError("a step file is missing or not the size of the mask");
  const auto pixels = undoSession.layer().image()->texture()->readAll();
  if (pixels.size() != expected.size() * 4) return state.SkipWithError("the layer could not be read back");
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::abs(int(pixels[i * 4 + 3]) - int(expected[i])) > 1)
      return state.SkipWithError("the undone alpha differs from the CPU replay");
  }
  undoSession.history().redone();
  for (auto _ : state) {
    if (!undo()) return state.SkipWithError("nothing was undone");
    state.PauseTiming();
    undoSession.history().redone();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (kSteps - 1) * kSide * kSide);
}

void BM_MaskUndo_Reference(benchmark::State& state) {
  auto& undoSession = session();
  std::vector<uint8_t> alpha;
  std::vector<char> file;
  for (auto _ : state) {
    if (!replayOnCpu(undoSession, alpha, file))
      return state.SkipWithError("a step file is missing or not the size of the mask");
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (kSteps - 1) * kSide * kSide);
}

// The replay's floor on this GPU: the start mask read once into the target,
// then per step its file read once into one of two buffers, its values
// uploaded from there into one of two textures on the GPU thread, and one
// pass that reads them and the target once into the other of two targets.
// The next step is read while the GPU works, as the replay does. A buffer is
// read into again only once its previous upload has run. Buffers, textures
// and targets are made and first touched before the timing.
void BM_MaskUndo_Floor(benchmark::State& state) {
  auto& undoSession = session();
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto copy = benchfloor::FloorPass::create(context->device(), 1, error);
  const auto merge = benchfloor::FloorPass::create(context->device(), 2, error);
  if (!copy || !merge) return state.SkipWithError(error.c_str());
  const plat::Size side{double(kSide), double(kSide)};
  const auto start = KPMetalImage::createWithSize(side);
  std::array<std::shared_ptr<KPMetalImage>, 2> targets{KPMetalImage::createWithSize(side),
                                                       KPMetalImage::createWithSize(side)};
  struct Slot {
    std::vector<char> file;
    std::shared_ptr<KPMetalImage> mask;
    std::shared_ptr<plat::gpu::CommandBuffer> upload;
  };
  std::array<Slot, 2> slots;
  for (auto& slot : slots) {
    slot.mask = KPMetalImage::createSingleChannelWithSizePixelFormatAndUsage(
        side, plat::gpu::PixelFormat::R8Unorm, KPMetalImage::kDefaultUsage);
  }
  const auto load = [&undoSession, &slots, &context](int number) {
    return std::async(std::launch::async, [&undoSession, &slots, &context, number] {
      auto& slot = slots[size_t(number) % slots.size()];
      if (slot.upload) slot.upload->waitUntilCompleted();
      if (!readWhole(undoSession.stepPath(number), slot.file) || slot.file.size() != kFileSize) return false;
      slot.upload = context->newCommandBuffer();
      slot.upload->encodeCustom(
          [&slot] {
            slot.mask->texture()->replaceRegion({0, 0, uint32_t(kSide), uint32_t(kSide)},
                                                slot.file.data() + kValuesOffset, size_t(kSide));
          },
          {slot.mask->texture()});
      slot.upload->commit();
      return true;
    });
  };
  const auto replay = [&]() {
    auto commandBuffer = context->newCommandBuffer();
    copy->encode(*commandBuffer, {start->texture()}, targets[0]->texture());
    commandBuffer->commit();
    auto next = load(1);
    for (int number = 1; number < kSteps; ++number) {
      if (!next.get()) return false;
      if (number + 1 < kSteps) next = load(number + 1);
      const auto& from = targets[size_t(number - 1) % 2];
      const auto& to = targets[size_t(number) % 2];
      commandBuffer = context->newCommandBuffer();
      merge->encode(*commandBuffer, {slots[size_t(number) % slots.size()].mask->texture(), from->texture()},
                    to->texture());
      commandBuffer->commit();
    }
    finishGpuWork();
    return true;
  };
  // One untimed replay touches every buffer and texture once; the last
  // step's texture then holds that step's values.
  if (!replay()) return state.SkipWithError("a step file is missing or not the size of the mask");
  const auto& last = slots[size_t(kSteps - 1) % slots.size()];
  const auto uploaded = last.mask->texture()->readAll();
  if (uploaded.size() != size_t(kSide) * kSide ||
      !std::equal(uploaded.begin(), uploaded.end(),
                  reinterpret_cast<const uint8_t*>(last.file.data() + kValuesOffset)))
    return state.SkipWithError("the last step's values did not reach its texture");
  for (auto _ : state) {
    if (!replay()) return state.SkipWithError("a step file is missing or not the size of the mask");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (kSteps - 1) * kSide * kSide);
}

BENCHMARK(BM_MaskUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsupport::minTime(2));
BENCHMARK(BM_MaskUndo_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsupport::minTime(2));
BENCHMARK(BM_MaskUndo_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchsupport::minTime(2));

}  // namespace
