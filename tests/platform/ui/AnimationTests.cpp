/*
 * Runs view animations on a headless driver's clock and compares what a view presents on the way
 * with its model value. A block changes the model at once, then the presented value catches up as
 * the test advances the driver. Completion results land in one list on the fixture, so a test can
 * check both how often and with what flag a block ended. The later tests read snapshots instead,
 * to show that drawing uses the presented values and that transitions mix or turn the two looks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

using namespace plat;
using namespace plat::ui;

namespace {

// Gives each test its own driver, window and 20 by 20 view, so the view's centre starts at (10,
// 10) and the completion list starts empty.
class AnimationTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {200, 200}}};
  std::shared_ptr<View> view = View::make<View>(Rect{0, 0, 20, 20});
  std::vector<bool> completions;

  void SetUp() override { driver.window().addSubview(view); }
  // The returned closure holds a plain pointer to the fixture, so it may only run while the
  // fixture is alive. True means the animation ran to its end, false that it was cut short.
  ViewAnimator::Completion record() {
    return [this](bool finished) { completions.push_back(finished); };
  }
  void frame() { driver.advance(HeadlessDriver::kFrame); }
};

}  // namespace

TEST_F(AnimationTest, SteppedFrameByFrameToCompletion) {
  view->setAlpha(0);
  ViewAnimator::animateWithDurationDelayOptions(
      0.5, {.curve = AnimationCurve::Linear}, [&] { view->setAlpha(1); }, record());
  EXPECT_EQ(view->alpha(), 1);  // the model value changes at once
  EXPECT_EQ(view->presentationAlpha(), 0);
  // Thirty frames fill the 0.5 seconds, so one frame is 1/60 second and a linear fade stands at
  // i/30 after frame i; frame 15 gives 0.5.
  for (int i = 1; i <= 30; ++i) {
    frame();
    // The last frame is left out because it also fires the completion; the checks after the loop
    // cover it and ask for exactly 1, without a tolerance.
    if (i < 30) {
      ASSERT_NEAR(view->presentationAlpha(), i / 30.0, 1e-9) << "frame " << i;
      ASSERT_TRUE(completions.empty()) << "frame " << i;
    }
  }
  EXPECT_EQ(view->presentationAlpha(), 1);
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_FALSE(ViewAnimator::hasAnimations(*view));
  // Running on well past the end proves that the completion isn't reported a second time.
  driver.advance(1);
  EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(AnimationTest, DelayAndCurveShapeTheProgress) {
  ViewAnimator::animateWithDurationDelayOptions(
      1.0, {.delay = 0.5, .curve = AnimationCurve::EaseIn},
      [&] {
        // The centre moves from x = 10 to x = 110, so progress p shows up as 10 + 100 * p.
        view->setCenter({110, 10});
      },
      record());
  EXPECT_EQ(view->center(), (Point{110, 10}));
  driver.advance(0.5);
  EXPECT_NEAR(view->presentationCenter().x, 10, 1e-9);  // still waiting
  driver.advance(0.5);
  EXPECT_NEAR(view->presentationCenter().x, 10 + 100 * 0.25, 1e-9);  // half the time, a quarter of the way
  // The clock now stands at 1.45 seconds, just short of the 1.5 at which delay and duration are
  // both used up.
  driver.advance(0.45);
  EXPECT_TRUE(completions.empty());
  driver.advance(0.05);  // delay plus duration
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(view->presentationCenter(), (Point{110, 10}));
}

TEST_F(AnimationTest, CurvesRunFromZeroToOneAndEaseAsNamed) {
  for (AnimationCurve curve :
       {AnimationCurve::Linear, AnimationCurve::EaseIn, AnimationCurve::EaseOut, AnimationCurve::EaseInOut}) {
    EXPECT_EQ(ViewAnimator::curveValue(curve, 0), 0);
    EXPECT_EQ(ViewAnimator::curveValue(curve, 1), 1);
    // Input past the end is held at 1, so a late frame can't overshoot the target.
    EXPECT_EQ(ViewAnimator::curveValue(curve, 2), 1);
  }
  EXPECT_LT(ViewAnimator::curveValue(AnimationCurve::EaseIn, 0.5), 0.5);
  EXPECT_GT(ViewAnimator::curveValue(AnimationCurve::EaseOut, 0.5), 0.5);
  EXPECT_NEAR(ViewAnimator::curveValue(AnimationCurve::EaseInOut, 0.5), 0.5, 1e-12);
  // The midpoint alone can't tell this curve from a linear one, so an early point checks the slow
  // start.
  EXPECT_LT(ViewAnimator::curveValue(AnimationCurve::EaseInOut, 0.1), 0.1);
}

TEST_F(AnimationTest, ReplacingAnAnimationEndsTheOldOneUnfinished) {
  for (const bool fromCurrent : {false, true}) {
    SCOPED_TRACE(fromCurrent ? "from current state" : "from model value");
    // Both rounds share the fixture, so the list and the alpha go back to their starting values
    // first.
    completions.clear();
    view->setAlpha(0);
    ViewAnimator::animateWithDurationDelayOptions(
        1.0, {.curve = AnimationCurve::Linear}, [&] { view->setAlpha(1); }, record());
    driver.advance(0.5);
    ASSERT_NEAR(view->presentationAlpha(), 0.5, 1e-9);
    // The first block already set the model to 1 while 0.5 is on show, which is what makes the two
    // starting points differ.
    ViewAnimator::animateWithDurationDelayOptions(
        1.0, {.curve = AnimationCurve::Linear, .beginFromCurrentState = fromCurrent},
        [&] { view->setAlpha(0); }, record());
    // The old block's completion arrives during the replacing call, before the clock moves.
    EXPECT_EQ(completions, std::vector<bool>{false});
    // Without the option the new animation starts from the model value (1).
    EXPECT_NEAR(view->presentationAlpha(), fromCurrent ? 0.5 : 1.0, 1e-9);
    driver.advance(1.0);
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
    EXPECT_EQ(view->presentationAlpha(), 0);
  }
}

TEST_F(AnimationTest, RemovingAnimationsShowsTheModelAndReportsUnfinished) {
  ViewAnimator::animateWithDuration(
      1.0,
      [&] {
        view->setCenter({100, 100});
        view->setTransform(AffineTransform::scaling(2, 2));
      },
      record());
  driver.advance(0.25);
  EXPECT_NE(view->presentationCenter(), view->center());
  ViewAnimator::removeAllAnimations(*view);
  // Two properties were animating, yet the completion belongs to the block and so is reported a
  // single time.
  EXPECT_EQ(completions, std::vector<bool>{false});  // once for the whole block
  EXPECT_EQ(view->presentationCenter(), (Point{100, 100}));
  EXPECT_EQ(view->presentationTransform(), AffineTransform::scaling(2, 2));
  // Passing the time at which the block would have ended shows that nothing is left to report
  // again.
  driver.advance(1);
  EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(AnimationTest, NestedBlocksKeepTheirOwnTimingAndCompletions) {
  auto other = View::make<View>(Rect{0, 0, 10, 10});
  driver.window().addSubview(other);
  std::vector<int> order;
  ViewAnimator::animateWithDuration(
      1.0,
      [&] {
        view->setAlpha(0);
        // The inner block keeps its own 0.25 seconds instead of taking the outer second, so its
        // completion comes first.
        ViewAnimator::animateWithDuration(
            0.25, [&] { other->setAlpha(0); }, [&](bool) { order.push_back(2); });
        // Opts out of the enclosing block, so the new centre is presented before any time has
        // passed.
        ViewAnimator::performWithoutAnimation([&] { other->setCenter({50, 50}); });
      },
      [&](bool) { order.push_back(1); });
  EXPECT_EQ(other->presentationCenter(), (Point{50, 50}));
  driver.advance(0.25);
  EXPECT_EQ(other->presentationAlpha(), 0);
  EXPECT_EQ(order, std::vector<int>{2});
  // The outer fade has had only a quarter of its second and must still be visible.
  EXPECT_GT(view->presentationAlpha(), 0);
  driver.advance(0.75);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(AnimationTest, BlocksWithNothingToAnimateCompleteOnTheNextTurn) {
  ViewAnimator::animateWithDuration(
      0.5, [] {}, record());
  ViewAnimator::animateWithDuration(
      0, [&] { view->setAlpha(0.5); }, record());
  // Neither completion may run inside the call that started it, even though there is nothing to
  // wait for; callers can rely on having returned first.
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(view->presentationAlpha(), 0.5);
  // Handles the queued work without advancing the driver's clock.
  RunLoop::main().runPending();
  EXPECT_EQ(completions, (std::vector<bool>{true, true}));
}

TEST_F(AnimationTest, SnapshotsShowTheAnimatedValues) {
  auto root = View::make<View>(Rect{0, 0, 10, 10});
  root->setBackgroundColor(graphics::Color::black());
  auto square = View::make<View>(Rect{0, 0, 10, 10});
  square->setBackgroundColor(graphics::Color{1, 1, 1, 1});
  root->addSubview(square);
  driver.window().addSubview(root);
  square->setAlpha(0);
  ViewAnimator::animateWithDurationDelayOptions(0.5, {.curve = AnimationCurve::Linear},
                                                [&] { square->setAlpha(1); });
  driver.advance(0.25);
  // Halfway through a linear fade, white at alpha 0.5 over black gives 127.5, hence 128 with a
  // small tolerance. The black root keeps the pixel opaque.
  const auto pixel = root->snapshot(1).pixelAt(5, 5);
  EXPECT_NEAR(pixel.r, 128, 2);
  EXPECT_EQ(pixel.a, 255);
}

TEST_F(AnimationTest, TransitionsShowTheOldLookGivingWayToTheNew) {
  struct Case {
    ViewTransition kind;
    double at;
    int x;  // sampled column of a 20-point-wide view
    graphics::Rgba8 expected;
  };
  // A dissolve at 0.25 keeps 0.75 * 255 = 191 of red and adds 0.25 * 255 = 64 of blue. A flip a
  // quarter of the way through is about 14 points wide, covering roughly columns 3 to 17, so
  // column 10 hits the card and column 1 misses it.
  const Case cases[] = {
      {ViewTransition::CrossDissolve, 0.5, 10, {128, 0, 128, 255}},
      {ViewTransition::CrossDissolve, 0.25, 10, {191, 0, 64, 255}},
      {ViewTransition::FlipFromLeft, 0.25, 10, {255, 0, 0, 255}},  // old look, narrowed to ~14 points
      {ViewTransition::FlipFromLeft, 0.25, 1, {0, 0, 0, 0}},
      {ViewTransition::FlipFromRight, 0.75, 10, {0, 0, 255, 255}},  // new look, opening
      {ViewTransition::FlipFromRight, 0.75, 1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 100 + static_cast<int>(c.at * 100));
    completions.clear();
    auto root = View::make<View>(Rect{0, 0, 20, 20});
    auto card = View::make<View>(Rect{0, 0, 20, 20});
    card->setBackgroundColor(graphics::Color{1, 0, 0, 1});
    root->addSubview(card);
    driver.window().addSubview(root);
    ViewAnimator::transitionWithView(*card, 1.0, c.kind,
                                     [&] {
                                       card->setBackgroundColor(graphics::Color{0, 0, 1, 1});
                                     },
                                     record(), {.curve = AnimationCurve::Linear});
    EXPECT_EQ(card->backgroundColor(), (graphics::Color{0, 0, 1, 1}));  // changed at once, not animated
    driver.advance(c.at);
    const auto pixel = root->snapshot(1).pixelAt(c.x, 10);
    // The root has no background of its own, so a column the narrowed card misses stays almost
    // fully transparent.
    if (c.expected.a == 0) {
      EXPECT_LE(pixel.a, 3);
    } else {
      EXPECT_NEAR(pixel.r, c.expected.r, 3);
      EXPECT_NEAR(pixel.b, c.expected.b, 3);
      EXPECT_EQ(pixel.a, 255);
    }
    // Starting from c.at, another second passes the end of the one-second transition in every
    // case.
    driver.advance(1);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(card->presentationTransition().has_value());
    root->removeFromSuperview();
  }
}

TEST_F(AnimationTest, RemovingATransitionEndsItUnfinished) {
  view->setBackgroundColor(graphics::Color{1, 0, 0, 1});
  ViewAnimator::transitionWithView(
      *view, 1.0, ViewTransition::CrossDissolve, [&] { view->setAlpha(0.5); }, record());
  driver.advance(0.5);
  EXPECT_TRUE(ViewAnimator::hasAnimations(*view));
  ViewAnimator::removeAllAnimations(*view);
  EXPECT_EQ(completions, std::vector<bool>{false});
  EXPECT_FALSE(view->presentationTransition().has_value());
  // The alpha set inside the block was a plain model change, so it stays at 0.5 when the
  // transition is dropped.
  EXPECT_EQ(view->presentationAlpha(), 0.5);
}
