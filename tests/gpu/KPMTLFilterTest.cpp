/*
 * Runs the image filters on tiny images and compares the pixels read back with values worked out
 * by hand. The pixel tests go through run(), which sets the wait flag before drawing, so the
 * target can be read straight afterwards. The later tests check control flow: a pass without a
 * pipeline must still commit and signal, a second run on the pass's own buffer must block until
 * the first completes, and runs on a caller's buffer must bypass that semaphore.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "EngineTest.h"
#include "gpu/KPAlphaToWhiteFilter.h"
#include "gpu/KPMTLCopyFilter.h"
#include "gpu/KPMTLInvertFilter.h"
#include "gpu/KPMTLPartialCopyFilter.h"
#include "gpu/KPMTLScaleCopyFilter.h"
#include "gpu/KPThresholdAlphaFilter.h"
#include "gpu/KPWhiteToColorAndAlphaFilter.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"

using namespace enginetest;

namespace {

class KPMTLFilterTest : public EngineTest {
 public:
  // Runs the pass from `source` onto `target` and waits.
  void run(KPMTLFilter& pass, const std::shared_ptr<KPMetalImage>& source,
           const std::shared_ptr<KPMetalImage>& target) {
    pass.setWaitForCompletion(true);
    pass.filterImageOnTarget(source, target);
  }
};

// Four different values, so a pixel or single channel that a pass left alone can be told apart
// from what it wrote.
const Rgba kTarget{11, 22, 33, 44};

}  // namespace

TEST_F(KPMTLFilterTest, PartialCopyStopsAtYmax) {
  auto pass = std::make_shared<KPMTLPartialCopyFilter>(context_);
  for (float ymax : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(ymax);
    auto target = makeFilled(4, 8, kTarget);
    pass->setYmax(ymax);
    run(*pass, makeImage(4, 8, patternPixel), target);
    const auto result = pixels(target);
    for (int y = 0; y < 8; ++y) {
      // A row is copied when its centre lies below ymax. With ymax 0.5, row 3 has its centre at
      // 3.5 / 8 = 0.4375 and is copied, while row 4 at 0.5625 keeps the target colour. Zero copies
      // no rows and 1 copies all eight.
      const bool copied = (y + 0.5f) / 8.0f < ymax;
      EXPECT_EQ(at(result, 4, 3, y), copied ? patternPixel(3, y) : kTarget) << "row " << y;
    }
  }
}

TEST_F(KPMTLFilterTest, PartialCopyHonoursTheChannelMask) {
  auto pass = std::make_shared<KPMTLPartialCopyFilter>(context_);
  // Bit i of the mask selects channel i, so 8 is alpha alone: the result takes 4 from the source
  // and keeps 11, 22, 33 from the target.
  pass->setChannels(8);
  auto target = makeFilled(2, 2, kTarget);
  run(*pass, makeFilled(2, 2, {1, 2, 3, 4}), target);
  EXPECT_EQ(at(pixels(target), 2, 1, 1), (Rgba{11, 22, 33, 4}));
}

TEST_F(KPMTLFilterTest, ScaleCopyScalesAboutTheCentre) {
  auto pass = std::make_shared<KPMTLScaleCopyFilter>(context_);
  auto source = makeImage(8, 8, patternPixel);
  auto target = makeFilled(8, 8, kTarget);
  run(*pass, source, target);
  EXPECT_EQ(pixels(target), pixels(source));

  // With scale 0.5 the centre half of the source fills the target: target
  // pixel 0's centre samples source coordinate 2.25 (between columns 1 and 2).
  pass->setScale(0.5f);
  run(*pass, source, target);
  const Rgba got = at(pixels(target), 8, 0, 0);
  const Rgba a = patternPixel(1, 1), b = patternPixel(2, 1), c = patternPixel(1, 2), d = patternPixel(2, 2);
  for (int i = 0; i < 4; ++i) {
    // Texel centres sit at 1.5 and 2.5, so 2.25 is three quarters of the way to the second:
    // weights 0.25 and 0.75, the same in both axes. The tolerance of 1.5 leaves room for filtering
    // and rounding.
    const double top = a[i] * 0.25 + b[i] * 0.75, bottom = c[i] * 0.25 + d[i] * 0.75;
    EXPECT_NEAR(got[i], top * 0.25 + bottom * 0.75, 1.5) << i;
  }
}

TEST_F(KPMTLFilterTest, InvertChangesOnlySelectedChannels) {
  auto pass = std::make_shared<KPMTLInvertFilter>(context_);
  struct Case {
    int mask;
    Rgba expected;
  };
  // Selected channels hold 255 minus the source, such as 255 - 10 = 245. The others keep the
  // target's value, not the source's: mask 3 inverts red and green and leaves 33 and 44.
  for (const Case c :
       {Case{15, {245, 235, 225, 215}}, Case{8, {11, 22, 33, 215}}, Case{3, {245, 235, 33, 44}}}) {
    SCOPED_TRACE(c.mask);
    pass->setChannels(c.mask);
    auto target = makeFilled(3, 3, kTarget);
    run(*pass, makeFilled(3, 3, {10, 20, 30, 40}), target);
    EXPECT_EQ(at(pixels(target), 3, 2, 2), c.expected);
  }
}

TEST_F(KPMTLFilterTest, ThresholdAlphaAtOrAboveBecomesOpaque) {
  auto pass = std::make_shared<KPThresholdAlphaFilter>(context_);
  EXPECT_FLOAT_EQ(pass->threshold(), 0.5f);
  auto source = makeImage(4, 1, [](int x, int) {
    return Rgba{50, 60, 70, uint8_t(std::array{0, 127, 128, 255}[x])};
  });
  auto target = makeFilled(4, 1, kTarget);
  run(*pass, source, target);
  const auto result = pixels(target);
  // The threshold 0.5 is 127.5 in bytes, so 127 falls to 0 and 128 rises to 255. Colour passes
  // through unchanged.
  const std::array<uint8_t, 4> expected{0, 0, 255, 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(at(result, 4, x, 0), (Rgba{50, 60, 70, expected[x]})) << x;

  // In place, as the inpainter runs it.
  pass->setThreshold(0.95f);
  // 0.95 corresponds to 242.25, which separates 240 from 250.
  auto image = makeImage(2, 1, [](int x, int) { return Rgba{1, 2, 3, uint8_t(x ? 250 : 240)}; });
  run(*pass, image, image);
  EXPECT_EQ(at(pixels(image), 2, 0, 0)[3], 0);
  EXPECT_EQ(at(pixels(image), 2, 1, 0)[3], 255);
}

TEST_F(KPMTLFilterTest, WhiteToColorAndAlphaToWhite) {
  auto toColor = std::make_shared<KPWhiteToColorAndAlphaFilter>(context_);
  toColor->setColor(plat::graphics::Color{1.0, 0.0, 0.5, 1.0});
  auto grey = makeImage(3, 1, [](int x, int) {
    const uint8_t level = uint8_t(std::array{0, 102, 255}[x]);
    return Rgba{level, level, level, 255};
  });
  auto target = makeFilled(3, 1, kTarget);
  run(*toColor, grey, target);
  auto result = pixels(target);
  const std::array<int, 3> levels{0, 102, 255};
  for (int x = 0; x < 3; ++x) {
    const Rgba got = at(result, 3, x, 0);
    EXPECT_EQ(got[0], 255);
    EXPECT_EQ(got[1], 0);
    // 0.5 is 127.5 in bytes and may round either way, hence the tolerance. The grey level ends up
    // in alpha, whatever the colour.
    EXPECT_NEAR(got[2], 128, 1);
    EXPECT_NEAR(got[3], levels[x], 1);
  }

  auto toWhite = std::make_shared<KPAlphaToWhiteFilter>(context_);
  // The source is a solid colour, so its size need not match the 3 by 1 target. Its alpha 77
  // becomes an opaque grey.
  run(*toWhite, makeFilled(2, 2, {10, 200, 30, 77}), target);
  EXPECT_EQ(at(pixels(target), 3, 1, 0), (Rgba{77, 77, 77, 255}));
  EXPECT_EQ(at(pixels(target), 3, 2, 0)[3], 255);
}

TEST_F(KPMTLFilterTest, MissingFragmentFunctionLogsAndDrawsNothing) {
  std::vector<std::string> lines;
  // The sink holds a reference to lines, so it must be replaced before lines goes out of scope. It
  // is installed just for the constructor, where the pipeline is built.
  plat::setLogSink([&](plat::LogLevel, std::string_view line) { lines.emplace_back(line); });
  auto pass = std::make_shared<KPMTLFilter>("no_such_fragment_function", "Broken", context_);
  plat::setLogSink({});
  EXPECT_FALSE(pass->hasPipeline());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Unexpected error : "), std::string::npos) << lines.back();
  EXPECT_EQ(reports_.takeValidation(plat::gpu::ValidationCode::PipelineBuildFailed), 1);

  auto target = makeFilled(2, 2, kTarget);
  pass->setWaitForCompletion(true);
  pass->filterImageOnTarget(makeFilled(2, 2, {0, 0, 0, 0}), target);
  EXPECT_EQ(pass->debugCount(), 2);                                   // committed and signalled all the same
  pass->filterImageOnTarget(makeFilled(2, 2, {0, 0, 0, 0}), target);  // would block without the signal
  EXPECT_EQ(at(pixels(target), 2, 0, 0), kTarget);
  // The failed pipeline stays failed, and each use says so.
  EXPECT_EQ(reports_.takeValidation(plat::gpu::ValidationCode::PipelineUnavailable), 2);
}

namespace {

// Records, at each encoding, whether the previous own-buffer run had completed.
class ProbeFilter : public KPMTLCopyFilter {
 public:
  using KPMTLCopyFilter::KPMTLCopyFilter;
  std::vector<int> debugCountsAtEncoding;

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override {
    // The count starts at 1 and grows by one when an own-buffer run completes, so 1 here means
    // none has finished and 2 means one has.
    debugCountsAtEncoding.push_back(debugCount());
    KPMTLCopyFilter::updateUniforms(encoder);
  }
};

}  // namespace

TEST_F(KPMTLFilterTest, SecondOwnRunWaitsForTheFirstToComplete) {
  auto pass = std::make_shared<ProbeFilter>(context_);
  auto source = makeFilled(4, 4, {1, 2, 3, 4});
  auto target = makeFilled(4, 4, kTarget);

  // Hold the GPU thread so that the first run stays in flight.
  std::promise<void> release;
  auto released = release.get_future().share();
  auto blocker = context_->newCommandBuffer();
  blocker->encodeCustom([released] { released.wait(); });
  blocker->commit();

  // The wait flag is left unset here. Waiting for completion would hang, because the blocker holds
  // the GPU until release is set further down.
  pass->filterImageOnTarget(source, target);
  auto second = std::async(std::launch::async, [&] { pass->filterImageOnTarget(source, target); });
  // Must stay a non-fatal check. An early return would destroy the async future, which joins its
  // thread, before release is set, and the test would hang.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  second.get();
  finishGpuWork();
  ASSERT_EQ(pass->debugCountsAtEncoding.size(), 2u);
  EXPECT_EQ(pass->debugCountsAtEncoding[0], 1);
  EXPECT_EQ(pass->debugCountsAtEncoding[1], 2);
  // The state before each wait goes to the crash report.
  const int reported = int(plat::CrashReporter::customKeys()["crash_filter_semaphore"].asInt(-9));
  // Normally 1, recorded while the first run is still in flight; 2 if the second thread starts
  // only after the release. The fallback -9 makes a missing key fail.
  EXPECT_TRUE(reported == 1 || reported == 2) << reported;
}

TEST_F(KPMTLFilterTest, RunsOnACallersBufferNeitherWaitNorCommit) {
  auto pass = std::make_shared<KPMTLCopyFilter>(context_);
  auto target = makeFilled(2, 2, kTarget);
  auto first = context_->newCommandBuffer();
  auto second = context_->newCommandBuffer();
  pass->filterImageOnTargetCommandBuffer(makeFilled(2, 2, {1, 1, 1, 1}), target, first);
  // Would block here if the first call had taken the semaphore, since its buffer is never
  // committed.
  pass->filterImageOnTargetCommandBuffer(makeFilled(2, 2, {2, 2, 2, 2}), target, second);
  EXPECT_EQ(first->status(), plat::gpu::CommandBufferStatus::NotEnqueued);
  EXPECT_EQ(pass->debugCount(), 1);
  run(*pass, makeFilled(2, 2, {3, 3, 3, 3}), target);  // the semaphore was never taken
  EXPECT_EQ(at(pixels(target), 2, 0, 0), (Rgba{3, 3, 3, 3}));
  // Encoded before the run that wrote 3s but committed after it, so its 2s land last: commit order
  // decides the result.
  second->commit();
  second->waitUntilCompleted();
  EXPECT_EQ(at(pixels(target), 2, 0, 0), (Rgba{2, 2, 2, 2}));
}
