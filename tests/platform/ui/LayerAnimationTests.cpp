/*
 * Runs layer and view animations on the headless driver's clock and compares the presentation
 * values, what is shown at that moment, with the model values the animations leave alone. Time
 * moves only when a test advances the driver, so each expected value can be worked out from
 * durations and key values. Stop handlers share one list of finished flags, which shows how many
 * animations stopped, in which order, and whether they ran to their end. The later tests cover
 * transaction completion, seeded emitters and the rules for moving layers between parents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/EmitterLayer.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

using namespace plat;
using namespace plat::ui;

namespace {

class LayerAnimationTest : public ::testing::Test {
 protected:
  HeadlessDriver driver{{.size = {200, 200}}};
  std::shared_ptr<View> view = View::make<View>(Rect{0, 0, 20, 20});
  std::vector<bool> stops;

  void SetUp() override { driver.window().addSubview(view); }
  // The handler appends true for an animation that ran out and false for one removed or replaced
  // early.
  Animation::StopHandler record() {
    return [this](bool finished) { stops.push_back(finished); };
  }
  // Advances to `seconds` after the start, in whole frames.
  void framesTo(double seconds, double& at) {
    // The small tolerance absorbs rounding in the summed frame times; without it a sum just short
    // of the target would run one frame too many.
    while (at + 1e-9 < seconds) {
      driver.advance(HeadlessDriver::kFrame);
      at += HeadlessDriver::kFrame;
    }
  }
};

TEST_F(LayerAnimationTest, KeyframePositionSteppedFrameByFrame) {
  auto animation = KeyframeAnimation::animationWithKeyPath("position");
  // Three values split the second into two halves of 0.5 s. At 0.25 the first half is midway,
  // giving {50, 0}; at 0.75 the second is midway, giving {100, 50}.
  animation->setValues({Point{0, 0}, Point{100, 0}, Point{100, 100}});
  animation->setDuration(1);
  animation->setStopHandler(record());
  view->addAnimationForKey(animation, "move");
  // Read before any frame has run: the first key value shows as soon as the animation is added.
  EXPECT_EQ(view->presentationCenter(), (Point{0, 0}));
  struct Step {
    double time;
    Point expected;
  };
  double at = 0;
  for (const Step& step : {Step{0.25, {50, 0}}, Step{0.5, {100, 0}}, Step{0.75, {100, 50}}}) {
    framesTo(step.time, at);
    EXPECT_NEAR(view->presentationCenter().x, step.expected.x, 1e-6) << step.time;
    EXPECT_NEAR(view->presentationCenter().y, step.expected.y, 1e-6) << step.time;
  }
  EXPECT_TRUE(stops.empty());
  // Goes a little past the end so that completion has been processed; the view then shows its own
  // centre again.
  framesTo(1.05, at);
  EXPECT_EQ(view->presentationCenter(), view->center()) << "removed on completion: the model shows";
  EXPECT_EQ(stops, std::vector<bool>{true});
  EXPECT_TRUE(view->animationKeys().empty());
}

TEST_F(LayerAnimationTest, AutoreversingRepeatsAndFillsForwards) {
  auto layer = Layer::make<Layer>();
  view->addSublayer(layer);
  auto fade = BasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(0.0);
  fade->setToValue(1.0);
  fade->setDuration(0.4);
  fade->setAutoreverses(true);
  // Each repeat is a way up and a way back, 0.8 s, so two last 1.6 s. At 1.0 the second repeat is
  // 0.2 s into its rise, hence 0.5.
  fade->setRepeatCount(2);
  fade->setFillMode(FillMode::Forwards);
  // Works together with the fill mode: the animation has to stay on the layer for its last value
  // to go on showing.
  fade->setRemovedOnCompletion(false);
  fade->setStopHandler(record());
  layer->addAnimationForKey(fade, "fade");
  double at = 0;
  // Up in 0.4 s, down in 0.4 s, twice; linear.
  const std::pair<double, double> table[] = {{0.2, 0.5}, {0.4, 1},   {0.6, 0.5},
                                             {0.8, 0},   {1.0, 0.5}, {1.2, 1}};
  for (auto [time, expected] : table) {
    framesTo(time, at);
    EXPECT_NEAR(layer->presentationOpacity(), expected, 1e-6) << time;
  }
  framesTo(2.0, at);
  EXPECT_NEAR(layer->presentationOpacity(), 0, 1e-9) << "held at the end of the way back";
  // The handler fires once for the whole run, not once per repeat, and it fires even though the
  // animation is kept.
  EXPECT_EQ(stops, std::vector<bool>{true});
  EXPECT_TRUE(layer->animationForKey("fade")) << "kept after completion";
}

TEST_F(LayerAnimationTest, AdditiveAnimationsAddToTheModel) {
  auto layer = Layer::make<Layer>();
  layer->setPosition({10, 20});
  view->addSublayer(layer);
  for (double dx : {5.0, 7.0}) {
    auto shake = BasicAnimation::animationWithKeyPath("position");
    // Equal start and end values make a constant offset, so the result does not depend on the time
    // sampled.
    shake->setFromValue(Point{dx, 0});
    shake->setToValue(Point{dx, 0});
    shake->setAdditive(true);
    shake->setDuration(1);
    // An empty key does not replace the earlier animation, so both offsets count: 10 + 5 + 7 = 22.
    layer->addAnimationForKey(shake, "");
  }
  auto turn = KeyframeAnimation::animationWithKeyPath("transform");
  turn->setValues({0.5, 0.5});
  turn->setValueFunction(ValueFunction::RotateZ);
  turn->setAdditive(true);
  turn->setDuration(1);
  layer->setTransform(Transform3D::scaling(2, 2));
  layer->addAnimationForKey(turn, "turn");
  driver.advance(0.1);
  EXPECT_EQ(layer->presentationPosition(), (Point{22, 20}));
  // An additive transform is multiplied with the model's transform, not summed entry by entry.
  const Transform3D expected = Transform3D::rotation(0.5, 0, 0, 1).concatenating(Transform3D::scaling(2, 2));
  const auto shown = layer->presentationTransform().values(), wanted = expected.values();
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], wanted[i], 1e-9) << i;
}

TEST_F(LayerAnimationTest, RemovingAndReplacingStopsUnfinished) {
  auto first = BasicAnimation::animationWithKeyPath("opacity");
  // No end value is given, so the fade runs towards the model's opacity.
  first->setFromValue(0.0);
  first->setDuration(1);
  first->setStopHandler(record());
  view->addAnimationForKey(first, "fade");
  auto second = BasicAnimation::animationWithKeyPath("opacity");
  second->setFromValue(0.5);
  second->setDuration(1);
  second->setStopHandler(record());
  view->addAnimationForKey(second, "fade");
  EXPECT_EQ(stops, std::vector<bool>{false}) << "replaced under its key";
  // The block sets the model's centre at once and animates only what is shown. That is why the
  // centre reads {50, 50} as soon as the animations are removed.
  ViewAnimator::animateWithDuration(1, [&] { view->setCenter({50, 50}); });
  driver.advance(0.2);
  EXPECT_LT(view->presentationAlpha(), 1);
  view->removeAllAnimations();
  // One more false, for the second fade. The block animation has no recording handler and adds
  // nothing.
  EXPECT_EQ(stops, (std::vector<bool>{false, false}));
  EXPECT_EQ(view->presentationAlpha(), 1);
  EXPECT_EQ(view->presentationCenter(), (Point{50, 50})) << "block animations stop too";
  EXPECT_FALSE(ViewAnimator::hasAnimations(*view));
}

TEST_F(LayerAnimationTest, TransactionCompletesWhenAllItsAnimationsStop) {
  int completions = 0;
  AnimationTransaction::begin();
  AnimationTransaction::setCompletionBlock([&] { ++completions; });
  // At 0.3 s the shorter fade has stopped but the longer one has not, so the count stays 0; at 0.6
  // s both have. The empty key lets the two run side by side.
  for (double duration : {0.2, 0.5}) {
    auto fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setDuration(duration);
    view->addAnimationForKey(fade, "");
  }
  AnimationTransaction::commit();
  driver.advance(0.3);
  EXPECT_EQ(completions, 0);
  driver.advance(0.3);
  EXPECT_EQ(completions, 1);

  AnimationTransaction::begin();
  AnimationTransaction::setCompletionBlock([&] { ++completions; });
  AnimationTransaction::commit();
  EXPECT_EQ(completions, 1) << "an empty transaction completes on the next turn";
  driver.advance(HeadlessDriver::kFrame);
  EXPECT_EQ(completions, 2);
}

std::shared_ptr<const graphics::Image> dot() {
  return std::make_shared<graphics::Image>(graphics::Image::withColor({1, 1, 1, 1}).withScale(0.25));
}

// Each cell keeps about 8 * 1.25 = 10 particles alive. Speeds reach at most 2 + 18 = 20, and alpha
// falls by 0.125 over a lifetime, from 0.3 to 0.175, so particles do not fade out before they
// expire.
EmitterCell sparkCell() {
  EmitterCell cell;
  cell.birthRate = 8;
  cell.lifetime = 1.25;
  cell.velocity = 2;
  cell.velocityRange = 18;
  cell.color = {1, 1, 1, 0.3};
  cell.alphaSpeed = -0.1;
  cell.contents = dot();
  return cell;
}

TEST_F(LayerAnimationTest, EmitterRunsWhileAttachedAndRepeatsWithItsSeed) {
  auto run = [&](uint32_t seed) {
    auto emitter = Layer::make<EmitterLayer>();
    emitter->setSeed(seed);
    emitter->setEmitterCells({sparkCell(), sparkCell()});
    emitter->setEmitterShape(EmitterShape::Circle);
    emitter->setEmitterMode(EmitterMode::Surface);
    emitter->setEmitterPosition({50, 50});
    emitter->setEmitterSize({20, 20});
    view->addSublayer(emitter);
    // Well past the 1.25 s lifetime, so births and deaths balance at about 10 particles for each
    // of the two cells.
    driver.advance(3);
    // Steady state: birth rate x lifetime per cell.
    EXPECT_NEAR(static_cast<double>(emitter->particleCount()), 20, 2);
    std::vector<Point> places;
    for (const LayerSprite& sprite : emitter->sprites()) places.push_back(sprite.transform.apply({0, 0}));
    // Detaching also leaves the view empty for the next run.
    emitter->removeFromSuperlayer();
    const size_t left = emitter->particleCount();
    driver.advance(1);
    EXPECT_EQ(emitter->particleCount(), left) << "a detached emitter stands still";
    return places;
  };
  // Compares by index, so particles must come in the same order as well as at the same places.
  auto same = [](const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::abs(a[i].x - b[i].x) > 1e-6 || std::abs(a[i].y - b[i].y) > 1e-6) return false;
    }
    return true;
  };
  const auto first = run(7);
  EXPECT_TRUE(same(first, run(7)));
  EXPECT_FALSE(same(first, run(8)));
  // The circle's radius is 10, half the emitter size, and the fastest particle travels 20 * 1.25 =
  // 25, so none may be more than 35 from the centre.
  for (Point p : first) EXPECT_LE(std::hypot(p.x - 50, p.y - 50), 10 + 20 * 1.25) << "born in the circle";
}

TEST_F(LayerAnimationTest, LayersMoveBetweenParentsAndRefuseCycles) {
  auto outer = Layer::make<Layer>();
  auto inner = Layer::make<Layer>();
  view->addSublayer(outer);
  EXPECT_TRUE(outer->addSublayer(inner));
  // Outer already holds inner, so this would close a loop. It has to be tried before the move
  // below, which takes inner out of outer.
  EXPECT_FALSE(inner->addSublayer(outer));
  // Adding to a new parent takes the layer out of the old one, with no separate removal.
  view->addSublayer(inner);
  EXPECT_TRUE(outer->sublayers().empty());
  EXPECT_EQ(view->sublayers().size(), 2u);
  EXPECT_EQ(inner->hostView(), view);
  inner->removeFromSuperlayer();
  EXPECT_EQ(view->sublayers().size(), 1u);
  EXPECT_FALSE(inner->isAttached());
}

}  // namespace
