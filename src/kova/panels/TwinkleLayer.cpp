/*
 * A particle emitter layer that fades in and out twice and then takes itself off its parent. The
 * constructor gives it the default image, and configure can replace that at any time. The position
 * and rotation animations run without end on top of the layer's own values, so only the fade
 * decides how long the layer lives. Each animation is added in a transaction of its own, which
 * ties the removal to the fade alone.
 */
#include "kova/panels/TwinkleLayer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "core/oZUtility.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/KeyframeAnimation.h"

using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr int kCells = 2;
constexpr double kJitterDuration = 0.3;
constexpr double kFadeDuration = 0.4;
constexpr float kJitterMagnitude = 0.25F;
constexpr int kJitterPoints = 5;
constexpr float kRock = 0.104F;

// With 8 births a second and a life of 1.25 s, a cell keeps about 10 particles alive, so the
// layer's two identical cells keep about 20. Over that life scaleSpeed adds 0.75 to a particle's
// scale.
ui::EmitterCell sparkleCell(const std::shared_ptr<const plat::graphics::Image>& contents) {
  ui::EmitterCell cell;
  cell.birthRate = 8;
  cell.lifetime = 1.25;
  cell.lifetimeRange = 0;
  cell.emissionRange = std::numbers::pi / 4;
  cell.velocity = 2;
  cell.velocityRange = 18;
  cell.scale = 0.65;
  cell.scaleRange = 0.7;
  cell.scaleSpeed = 0.6;
  cell.spin = 0.9;
  cell.spinRange = std::numbers::pi;
  cell.color = Color::white(0.3);
  cell.alphaSpeed = -0.8;
  cell.contents = contents;
  cell.magnificationFilter = "linear";
  cell.minificationFilter = "trilinear";
  cell.enabled = true;
  return cell;
}

// A moment on the layer's clock at which an endless animation is already
// under way, in some phase.
double pastBeginTime(std::mt19937& random) {
  // Gives 0.05 s to 50 s in steps of 0.05 s; the 1 added to the draw keeps 0 out.
  std::uniform_int_distribution<int> draw(0, 999);
  return (draw(random) + 1) * 0.2 * 0.25;
}

// Runs endlessly, laid onto the model value, never removed.
void makeEndless(ui::Animation& animation, std::mt19937& random) {
  // Additive values are offsets, so the place the caller gave the layer still counts; without this
  // the animation would replace it.
  animation.setAdditive(true);
  animation.setDuration(kJitterDuration);
  animation.setRepeatCount(std::numeric_limits<float>::max());
  animation.setRemovedOnCompletion(false);
  animation.setBeginTime(pastBeginTime(random));
}

}  // namespace

TwinkleLayer::TwinkleLayer() {
  configure(std::nullopt);
}

void TwinkleLayer::configure(std::optional<plat::graphics::Image> image) {
  // If the default image cannot be found either, the cells are still set, with null contents.
  if (!image) image = oZUtility::imageNamed("TwinkleImage");
  const auto contents = image ? std::make_shared<const plat::graphics::Image>(std::move(*image)) : nullptr;
  setEmitterCells(std::vector<ui::EmitterCell>(kCells, sparkleCell(contents)));
  // The emitter takes its centre and size from the bounds at the time of this call, so a later
  // change of bounds needs another configure.
  const plat::Rect area = bounds();
  setEmitterPosition({area.midX(), area.midY()});
  setEmitterSize(area.size);
  setEmitterShape(ui::EmitterShape::Circle);
  setEmitterMode(ui::EmitterMode::Surface);
  setRenderMode(ui::EmitterRenderMode::Unordered);
}

plat::Point TwinkleLayer::randomJitterPoint(float magnitude, std::mt19937& random) {
  std::uniform_int_distribution<int> draw(0, 999);
  const auto coordinate = [&] {
    return std::trunc((static_cast<float>(draw(random)) / 1000.0F) * 2.0F * magnitude - magnitude);
  };
  // Separate statements fix the order of the draws, x before y, so an equally seeded generator
  // repeats the same point.
  const float x = coordinate();
  const float y = coordinate();
  return {x, y};
}

void TwinkleLayer::addPositionAnimation(std::mt19937& random) {
  ui::AnimationTransaction::begin();
  auto animation = ui::KeyframeAnimation::animationWithKeyPath("position");
  makeEndless(*animation, random);
  std::vector<ui::AnimatableValue> values;
  for (int i = 0; i < kJitterPoints; ++i) values.emplace_back(randomJitterPoint(kJitterMagnitude, random));
  animation->setValues(std::move(values));
  addAnimationForKey(animation, kPositionKey);
  ui::AnimationTransaction::commit();
}

void TwinkleLayer::addRotationAnimation(std::mt19937& random) {
  ui::AnimationTransaction::begin();
  auto animation = ui::KeyframeAnimation::animationWithKeyPath("transform");
  animation->setValueFunction(ui::ValueFunction::RotateZ);
  makeEndless(*animation, random);
  // Angles in radians, about 6 degrees to either side. The first and last are equal, so each 0.3 s
  // cycle joins the next without a jump.
  animation->setValues(
      {static_cast<double>(-kRock), static_cast<double>(kRock), static_cast<double>(-kRock)});
  addAnimationForKey(animation, kRotationKey);
  ui::AnimationTransaction::commit();
}

void TwinkleLayer::addFadeAnimation(double beginTime) {
  ui::AnimationTransaction::begin();
  // The layer must already be owned by a shared_ptr, so this cannot be called from a constructor.
  // The block holds it weakly, so a pending fade does not keep a dropped layer alive.
  const std::weak_ptr<ui::Layer> weakSelf = shared_from_this();
  ui::AnimationTransaction::setCompletionBlock([weakSelf] {
    if (const auto self = weakSelf.lock()) self->removeFromSuperlayer();
  });
  auto animation = ui::BasicAnimation::animationWithKeyPath("opacity");
  animation->setFromValue(0.0);
  animation->setToValue(1.0);
  animation->setTimingFunction(ui::AnimationCurve::EaseInOut);
  // One pass is 0.4 s up and, reversed, 0.4 s down; two passes make 1.6 s. The fade ends at
  // opacity 0, so the removal is not seen.
  animation->setDuration(kFadeDuration);
  animation->setAutoreverses(true);
  animation->setRepeatCount(2);
  animation->setFillMode(ui::FillMode::Forwards);
  animation->setBeginTime(beginTime);
  addAnimationForKey(animation, kFadeKey);
  ui::AnimationTransaction::commit();
}
