// One mask undo of the newest step on a 4096 x 4096 layer, with windows of 1,
// 8 and 25 merge steps, each a full-size snapshot: the undo from the state
// the history keeps, against a CPU replay of the window's step files into an
// 8-bit alpha (what an undo without it does) and the GPU's floor for writing
// the layer once.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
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
// The window lengths the undo is measured at: it must not grow with them.
constexpr std::array<int, 3> kWindowLengths{1, 8, 25};

void finishGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// A session folder holding the start mask and a window of full-size merge
// steps, committed as the mask tools commit, so the history keeps what the
// newest step's undo needs.
class UndoSession {
 public:
  explicit UndoSession(int steps)
      : steps_(steps),
        folder_(fs::temp_directory_path() / ("vorandel-mask-bench-" + std::to_string(::getpid()))) {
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
    oZMaskTool tool;
    for (int step = 0; step < steps; ++step) {
      auto snapshot = std::make_shared<oZImage8Bit>(plat::Size{kSide, kSide});
      for (int i = 0; i < kSide * kSide; ++i)
        snapshot->pixelBuffer()[i] = uint8_t(255 - (i * 7 + step * 31) % 64);
      oZImage rgba(kSide, kSide);
      snapshot->copyToChannel(rgba, 3);
      const auto action = oZMaskAction::initWithImageAndBoundingRectIsNegativeType(&rgba, {0, 0, 1, 1}, false,
                                                                                   oZMaskActionMerge);
      if (!tool.commitStep(*action)) break;
      tool.applyStepToImage(*action, layer_->image());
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
  UndoSession(const UndoSession&) = delete;
  UndoSession& operator=(const UndoSession&) = delete;
  int steps() const { return steps_; }
  const std::vector<uint8_t>& start() const { return start_; }
  oZMaskHistory& history() { return *history_; }
  KPLayer& layer() { return *layer_; }
  fs::path stepPath(int number) const {
    return oZCommon::getLibraryFolder(true) / oZMaskHistory::stepFileName(number);
  }

 private:
  int steps_;
  fs::path folder_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<oZMaskHistory> history_;
  std::vector<uint8_t> start_;
};

// The session of the window length asked for; one at a time, since a full
// window takes 400 MB of step files. Gone before the GPU context is.
UndoSession& session(int steps) {
  static std::unique_ptr<UndoSession> current;
  static const bool cleanupAdded = [] {
    benchsupport::runAtEnd([] { current.reset(); });
    return true;
  }();
  (void)cleanupAdded;
  if (!current || current->steps() != steps) {
    current.reset();
    current = std::make_unique<UndoSession>(steps);
  }
  return *current;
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

// What an undo of the newest step shows: the steps before it replayed on the
// CPU into the start alpha, each step file read with one read and its values
// multiplied in, rounded, on every core.
bool replayOnCpu(UndoSession& undoSession, std::vector<uint8_t>& alpha, std::vector<char>& file) {
  alpha = undoSession.start();
  for (int number = 1; number < undoSession.steps(); ++number) {
    if (!readWhole(undoSession.stepPath(number), file) || file.size() != kFileSize) return false;
    multiplyInto(alpha, reinterpret_cast<const uint8_t*>(file.data() + kValuesOffset));
  }
  return true;
}

// One undo of the newest step, redone (untimed) after each. Checked once
// before the timing: the history keeps the state the undo needs, so it
// does not replay the window, and the undone alpha is the CPU replay's (the
// GPU rounds in floating point: within 1).
void BM_MaskUndo(benchmark::State& state) {
  auto& undoSession = session(int(state.range(0)));
  auto& history = undoSession.history();
  if (history.numberOfUndo() != undoSession.steps()) return state.SkipWithError("the window was not filled");
  oZMaskTool tool;
  const auto undo = [&tool] {
    const bool undone = tool.undo();
    finishGpuWork();
    return undone;
  };
  const auto redo = [&tool] {
    const bool redone = tool.redo();
    finishGpuWork();
    return redone;
  };
  if (!history.replayState().at(history.undoHead()))
    return state.SkipWithError("the history keeps no state for the undo; it would replay the window");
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
  if (!redo()) return state.SkipWithError("nothing was redone");
  for (auto _ : state) {
    if (!undo()) return state.SkipWithError("nothing was undone");
    state.PauseTiming();
    const bool redone = redo();
    state.ResumeTiming();
    if (!redone) return state.SkipWithError("nothing was redone");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// The undo without the kept state: the window replayed on the CPU.
void BM_MaskUndo_Reference(benchmark::State& state) {
  auto& undoSession = session(int(state.range(0)));
  std::vector<uint8_t> alpha;
  std::vector<char> file;
  for (auto _ : state) {
    if (!replayOnCpu(undoSession, alpha, file))
      return state.SkipWithError("a step file is missing or not the size of the mask");
    benchmark::DoNotOptimize(alpha.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// The undo's floor on this GPU: the layer written once from a kept copy, one
// pass that reads the copy and writes the layer, whatever the window's
// length. Checked once: the pass wrote the whole target (cleared to zero
// first; every pixel of the copy has alpha 128 or more).
void BM_MaskUndo_Floor(benchmark::State& state) {
  auto& undoSession = session(int(state.range(0)));
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto copy = benchfloor::FloorPass::create(context->device(), 1, error);
  if (!copy) return state.SkipWithError(error.c_str());
  const auto kept = undoSession.history().startMask();
  const auto target = KPMetalImage::createWithSize({double(kSide), double(kSide)});
  const auto pass = [&] {
    auto commandBuffer = context->newCommandBuffer();
    copy->encode(*commandBuffer, {kept->texture()}, target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  target->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 15, true);
  pass();
  const auto written = target->texture()->readAll();
  for (size_t i = 3; i < written.size(); i += 4) {
    if (written[i] == 0) return state.SkipWithError("the floor pass left pixels of the target unwritten");
  }
  for (auto _ : state) pass();
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// The one sweep every undo benchmark runs: each window length in turn, the
// undo beside its reference and floor, so that one session serves all three.
const bool registered = [] {
  for (const int length : kWindowLengths) {
    for (const auto& [name, function] :
         {std::pair{"BM_MaskUndo", &BM_MaskUndo}, std::pair{"BM_MaskUndo_Reference", &BM_MaskUndo_Reference},
          std::pair{"BM_MaskUndo_Floor", &BM_MaskUndo_Floor}}) {
      benchmark::RegisterBenchmark(name, function)
          ->Arg(length)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(benchsupport::minTime(2));
    }
  }
  return true;
}();

}  // namespace
