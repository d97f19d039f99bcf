/*
 * Simulates particles and gives them out as sprites. Attaching registers the layer with the shared
 * LayerAnimator; advanceTo cuts elapsed time into steps, simulate ages the particles and emits new
 * ones, and sprites places those still visible. Particles name their cell by index, and owed_
 * keeps one birth count per cell, so both must be adjusted whenever cells_ changes.
 */
#include "platform/ui/EmitterLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/LayerAnimator.h"
#include "platform/ui/View.h"

namespace plat::ui {

EmitterLayer::EmitterLayer() = default;

// Particles whose index still exists live on and take their image, colour and growth from the new
// cell there.
void EmitterLayer::setEmitterCells(std::vector<EmitterCell> cells) {
  cells_ = std::move(cells);
  owed_.assign(cells_.size(), 0);
  // Particles of cells that are gone would point nowhere.
  std::erase_if(particles_, [&](const Particle& p) { return p.cell >= cells_.size(); });
}

void EmitterLayer::didChangeAttachment() {
  if (isAttached()) {
    // Restarting the clock keeps the time spent detached from being simulated.
    lastTime_ = LayerAnimator::mediaTime();
    LayerAnimator::shared().addEmitter(std::static_pointer_cast<EmitterLayer>(shared_from_this()));
  } else {
    LayerAnimator::shared().removeEmitter(*this);
  }
}

double EmitterLayer::between(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random_);
}

Point EmitterLayer::birthPlace() {
  const Point c = emitterPosition_;
  const double w = emitterSize_.width, h = emitterSize_.height;
  const bool outline = mode_ == EmitterMode::Outline;
  switch (shape_) {
    case EmitterShape::Point:
      return c;
    case EmitterShape::Line:
      return {c.x + between(-0.5, 0.5) * w, c.y};
    case EmitterShape::Rectangle: {
      if (!outline) return {c.x + between(-0.5, 0.5) * w, c.y + between(-0.5, 0.5) * h};
      // Walks the perimeter from the first corner, one side after another. For a 4 by 2 rectangle
      // the walk is 12 long, and 5 lies 1 along the second side, at (c.x + 2, c.y).
      const double along = between(0, 2 * (w + h));
      if (along < w) return {c.x - w / 2 + along, c.y - h / 2};
      if (along < w + h) return {c.x + w / 2, c.y - h / 2 + (along - w)};
      if (along < 2 * w + h) return {c.x + w / 2 - (along - w - h), c.y + h / 2};
      return {c.x - w / 2, c.y + h / 2 - (along - 2 * w - h)};
    }
    case EmitterShape::Circle: {
      // The width alone sets the circle; the height is ignored.
      const double radius = w / 2;
      const double angle = between(0, 2 * std::numbers::pi);
      // sqrt spreads points evenly over the disc.
      const double r = outline ? radius : radius * std::sqrt(between(0, 1));
      return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
    }
  }
  return c;
}

void EmitterLayer::emit(size_t cellIndex) {
  // A birth refused here is not made up later, as simulate has already deducted it.
  if (particles_.size() >= kMaxParticles) return;
  const EmitterCell& cell = cells_[cellIndex];
  // The range is the full width of the spread: a range of 1 turns the direction by at most 0.5
  // either way.
  const double direction = cell.emissionLongitude + cell.emissionRange * between(-0.5, 0.5);
  const double speed = around(cell.velocity, cell.velocityRange);
  Particle p;
  p.cell = cellIndex;
  p.position = birthPlace();
  p.velocity = {speed * std::cos(direction), speed * std::sin(direction)};
  p.age = 0;
  p.lifetime = std::max(0.0, around(cell.lifetime, cell.lifetimeRange) * lifetime_);
  p.scale = around(cell.scale, cell.scaleRange);
  p.angle = 0;
  p.spin = around(cell.spin, cell.spinRange);
  p.alpha = cell.color.alpha;
  particles_.push_back(p);
}

void EmitterLayer::simulate(double seconds) {
  for (Particle& p : particles_) {
    const EmitterCell& cell = cells_[p.cell];
    p.age += seconds;
    p.position = {p.position.x + p.velocity.x * seconds, p.position.y + p.velocity.y * seconds};
    p.scale += cell.scaleSpeed * seconds;
    p.angle += p.spin * seconds;
    p.alpha = std::clamp(p.alpha + cell.alphaSpeed * seconds, 0.0, 1.0);
  }
  // Expiry comes before the births, so the dead make room under kMaxParticles and newborns start
  // at age 0.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  for (size_t i = 0; i < cells_.size(); ++i) {
    if (!cells_[i].enabled) continue;
    // Fractions carry over between steps: 90 births per second add 1.5 per 1/60 second, giving one
    // particle, then two. A negative rate counts as zero, so it builds up no debt.
    owed_[i] += std::max(0.0, cells_[i].birthRate * birthRate_) * seconds;
    while (owed_[i] >= 1) {
      owed_[i] -= 1;
      emit(i);
    }
  }
}

void EmitterLayer::advanceTo(double time) {
  // A negative lastTime_ means no time is known yet, so the first call only sets the clock.
  if (lastTime_ < 0) lastTime_ = time;
  const double elapsed = time - lastTime_;
  lastTime_ = time;
  if (!(elapsed > 0) || cells_.empty()) return;
  // Long gaps are stepped in frames so particles age as they would on screen.
  const double frame = 1.0 / 60;
  // The small threshold keeps rounding leftovers from causing an extra step. A gap of 0.04 seconds
  // runs as two full frames and one of about 0.0067.
  for (double left = elapsed; left > 1e-9; left -= frame) simulate(std::min(left, frame));
  View::noteChange();
}

std::vector<LayerSprite> EmitterLayer::sprites() const {
  std::vector<LayerSprite> sprites = Layer::sprites();
  for (const Particle& p : particles_) {
    const EmitterCell& cell = cells_[p.cell];
    if (!cell.contents || cell.contents->isEmpty() || p.alpha <= 0 || p.scale <= 0) continue;
    const double width = cell.contents->pixelWidth() / cell.contents->scale();
    const double height = cell.contents->pixelHeight() / cell.contents->scale();
    // The image is centred on the origin, so scaling and turning before the move keep it spinning
    // about its own centre.
    const AffineTransform place =
        AffineTransform::scaling(p.scale, p.scale)
            .concatenating(AffineTransform::rotation(p.angle))
            .concatenating(AffineTransform::translation(p.position.x, p.position.y));
    // The colour goes in opaque because p.alpha, which started from the colour's alpha, already
    // carries it.
    sprites.push_back(
        {cell.contents, {-width / 2, -height / 2, width, height}, place, cell.color.withAlpha(1), p.alpha});
  }
  return sprites;
}

}  // namespace plat::ui
