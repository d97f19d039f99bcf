// The placement animator on a virtual clock: the short way round, the
// linear blend, and the end placement however late it is asked for.

#include "transform/oZBlendInfoAnimator.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"

namespace {

constexpr float kDegree = std::numbers::pi_v<float> / 180;

class oZBlendInfoAnimatorTest : public ::testing::Test {
 protected:
  // Swaps the main run loop onto the virtual clock before an animator is built, so time moves only
  // through advance(). TearDown puts the steady clock back, or later tests in the same process
  // would run on a stopped clock.
  void SetUp() override { plat::RunLoop::resetMain(clock); }
  void TearDown() override { plat::RunLoop::resetMain(plat::Clock::steady()); }

  std::shared_ptr<plat::VirtualClock> clock = std::make_shared<plat::VirtualClock>(1000.0);
};

oZBlendInfo placement(float degrees, float alpha = 1, int32_t mode = oZBlendModeNormal) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.angle = degrees * kDegree;
  info.alpha = alpha;
  info.blendMode = mode;
  return info;
}

}  // namespace

TEST_F(oZBlendInfoAnimatorTest, TurnsTheShortWayRound) {
  struct Case {
    float from, to;
    float preparedFrom, preparedTo, halfway;  // degrees
  };
  // When the two angles lie more than half a turn apart, the smaller one is raised by 360. For 10
  // to 350 that is the start: it becomes 370 and turns down by 20 degrees, through 360 at the
  // middle.
  const Case cases[] = {
      {350, 10, 350, 370, 360},   // through 360, not back through 180
      {270, 360, 270, 360, 315},  // 2π wraps to about 0, then back up a turn
      {360, 90, 0, 90, 45},       // a start of a whole turn is 0
      {10, 350, 370, 350, 360},  {-30, 30, -30, 30, 0},
  };
  for (const auto& c : cases) {
    // The clock is not reset between cases, so each animator has to count its 0.2 seconds from its
    // own construction.
    oZBlendInfoAnimator animator(placement(c.from), placement(c.to), 0.2);
    EXPECT_NEAR(animator.getStartInfo().angle / kDegree, c.preparedFrom, 1e-3) << c.from << "→" << c.to;
    EXPECT_NEAR(animator.getEndInfo().angle / kDegree, c.preparedTo, 1e-3) << c.from << "→" << c.to;
    clock->advance(0.1);
    oZBlendInfo step;
    EXPECT_TRUE(animator.getNextStep(step));
    EXPECT_NEAR(step.angle / kDegree, c.halfway, 1e-3) << c.from << "→" << c.to;
  }
}

TEST_F(oZBlendInfoAnimatorTest, BlendsLinearlyAndChangesTheModeOnlyAtTheEnd) {
  oZBlendInfo start = placement(0, 0.4f, oZBlendModeNormal);
  start.scale = {1, 2};
  start.offset = {0, -0.5};
  oZBlendInfo end = placement(0, 1.0f, oZBlendModeMultiply);
  end.scale = {3, 1};
  end.offset = {1, 0.5};
  oZBlendInfoAnimator animator(start, end, 0.2);

  oZBlendInfo step;
  clock->advance(0.1);
  ASSERT_TRUE(animator.getNextStep(step));
  // Half of 0.2 seconds has passed, so alpha is 0.4 + 0.6 × 0.5 = 0.7.
  EXPECT_NEAR(step.alpha, 0.7f, 1e-6);
  EXPECT_NEAR(step.scale.width, 2, 1e-6);
  EXPECT_NEAR(step.scale.height, 1.5, 1e-6);
  EXPECT_NEAR(step.offset.x, 0.5, 1e-6);
  EXPECT_NEAR(step.offset.y, 0, 1e-6);
  EXPECT_EQ(step.blendMode, oZBlendModeNormal);
  clock->advance(0.1);  // exactly at the end still runs
  ASSERT_TRUE(animator.getNextStep(step));
  EXPECT_EQ(step.blendMode, oZBlendModeNormal);
  // Counts the two calls that returned true. The refused calls below leave it at 2.
  EXPECT_EQ(animator.currentStep(), 2);

  // The delays add up: the calls come 0.001 and then 5.001 seconds after the end. Both return
  // false yet still write the exact end placement, so a caller that ignores the result still lands
  // there.
  for (const double late : {0.001, 5.0}) {
    clock->advance(late);
    EXPECT_FALSE(animator.getNextStep(step));
    EXPECT_TRUE(oZBlendInfoEqualToBlendInfo(step, animator.getEndInfo()));
    EXPECT_EQ(step.blendMode, oZBlendModeMultiply);
  }
  EXPECT_EQ(animator.currentStep(), 2);
}
