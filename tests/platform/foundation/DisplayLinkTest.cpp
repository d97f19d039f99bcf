/*
 * Checks when a display link ticks, which times it reports and how long it lives. The run loop
 * sits on a virtual clock, so advancing the loop produces an exact number of frames. A link added
 * to a loop is kept alive by it until it is invalidated, either by a call or, for a link with a
 * weak target, once that target is gone.
 */
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using plat::DisplayLink;
using plat::RunLoop;
using plat::VirtualClock;

class DisplayLinkTest : public ::testing::Test {
 protected:
  // The clock starts at 3.0 rather than 0, so a timestamp counted from the link's start instead of
  // read from the clock would show.
  std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>(3.0);
  std::shared_ptr<RunLoop> loop_ = RunLoop::create(clock_);
};

TEST_F(DisplayLinkTest, TicksAtTheFrameRateWithFrameTimes) {
  struct Case {
    int framesPerSecond;
    int ticksPerSecond;
  };
  // A preferred rate of 0 stands for the default of 60 ticks per second.
  for (Case c : {Case{0, 60}, Case{60, 60}, Case{30, 30}, Case{120, 120}}) {
    auto clock = std::make_shared<VirtualClock>(3.0);
    auto loop = RunLoop::create(clock);
    std::vector<double> stamps;
    auto link = DisplayLink::create([&](DisplayLink& l) {
      stamps.push_back(l.timestamp());
      EXPECT_NEAR(l.targetTimestamp() - l.timestamp(), l.duration(), 1e-12);
    });
    link->setPreferredFramesPerSecond(c.framesPerSecond);
    link->addToRunLoop(*loop);
    loop->advance(1.0);
    ASSERT_EQ(static_cast<int>(stamps.size()), c.ticksPerSecond) << c.framesPerSecond << " fps";
    EXPECT_NEAR(link->duration(), 1.0 / c.ticksPerSecond, 1e-12);
    for (std::size_t i = 0; i < stamps.size(); ++i) {
      // The first tick comes one whole frame after the start: at 30 per second the stamps run from
      // about 3.033 to 4.0.
      EXPECT_NEAR(stamps[i], 3.0 + static_cast<double>(i + 1) / c.ticksPerSecond, 1e-9);
    }
    link->invalidate();
  }
}

TEST_F(DisplayLinkTest, PausedLinkDoesNotTickAndResumesAtTheFullRate) {
  int ticks = 0;
  auto link = DisplayLink::create([&](DisplayLink&) { ++ticks; });
  link->addToRunLoop(*loop_);
  link->setPaused(true);
  loop_->advance(1.0);
  EXPECT_EQ(ticks, 0);

  link->setPaused(false);
  loop_->advance(1.0);
  // The 60 frames missed during the pause are not made up, or this would be 120.
  EXPECT_EQ(ticks, 60);
  link->invalidate();
}

TEST_F(DisplayLinkTest, TheLoopKeepsALinkUntilInvalidatedAndTrackingStopsTicks) {
  int ticks = 0;
  std::vector<double> stamps;
  std::weak_ptr<DisplayLink> watch;
  {
    auto link = DisplayLink::create([&](DisplayLink& l) {
      ++ticks;
      stamps.push_back(l.timestamp());
    });
    link->addToRunLoop(*loop_);
    watch = link;
  }
  // In tracking mode the loop holds the ticks back although its clock goes on.
  loop_->setMode(plat::RunLoopMode::Tracking);
  loop_->advance(0.5);
  EXPECT_EQ(ticks, 0);
  loop_->setMode(plat::RunLoopMode::Default);
  // No time passes here, so the single tick is the overdue one.
  loop_->runPending();
  // One frame, stamped now rather than with the frame it missed, then the regular rate.
  ASSERT_EQ(ticks, 1);
  EXPECT_NEAR(stamps[0], 3.5, 1e-9);
  loop_->advance(0.5);
  // Half a second at 60 per second adds 30 ticks to the late one.
  EXPECT_EQ(ticks, 31);

  ASSERT_FALSE(watch.expired());
  // The test holds only a weak pointer, so once the loop lets go of the invalidated link it is
  // destroyed.
  watch.lock()->invalidate();
  loop_->advance(1.0);
  EXPECT_EQ(ticks, 31);
  EXPECT_TRUE(watch.expired());
}

class Renderer {
 public:
  void renderLoop() { ++frames; }
  int frames = 0;
};

TEST_F(DisplayLinkTest, WeakTargetLinkInvalidatesItselfOnceTheTargetIsGone) {
  auto renderer = std::make_shared<Renderer>();
  auto link = DisplayLink::createWithWeakTarget(renderer, &Renderer::renderLoop);
  link->addToRunLoop(*loop_);
  loop_->advance(0.1);
  // 0.1 seconds at 60 frames per second are 6 frames.
  EXPECT_EQ(renderer->frames, 6);

  // The link does not own its target, so this destroys the renderer, and a following tick finds it
  // gone. The test's own pointer keeps the link around to be asked.
  renderer.reset();
  loop_->advance(0.1);
  EXPECT_FALSE(link->isValid());
}

}  // namespace
