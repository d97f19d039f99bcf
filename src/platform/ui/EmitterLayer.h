#pragma once

// A layer that gives off particles from its cells. Particles are born on the
// emitter's shape (a point, a line along x, a rectangle or a circle of the
// emitter size about the emitter position; on the outline or over the
// surface), move, scale, spin and fade as their cell says, and die at the
// end of their lifetime. The simulation runs on the layer animator's display
// link while the layer is attached, in steps of the loop's clock, from a
// seedable generator, so runs on a virtual clock repeat exactly. All render
// modes draw in birth order.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/ui/EmitterCell.h"
#include "platform/ui/Layer.h"

namespace plat::ui {

enum class EmitterShape { Point, Line, Rectangle, Circle };
enum class EmitterMode { Points, Outline, Surface, Volume };
enum class EmitterRenderMode { Unordered, OldestFirst, OldestLast, BackToFront, Additive };

class EmitterLayer : public Layer {
 public:
  const std::vector<EmitterCell>& emitterCells() const { return cells_; }
  void setEmitterCells(std::vector<EmitterCell> cells);
  Point emitterPosition() const { return emitterPosition_; }
  void setEmitterPosition(Point position) { emitterPosition_ = position; }
  Size emitterSize() const { return emitterSize_; }
  void setEmitterSize(Size size) { emitterSize_ = size; }
  EmitterShape emitterShape() const { return shape_; }
  void setEmitterShape(EmitterShape shape) { shape_ = shape; }
  EmitterMode emitterMode() const { return mode_; }
  void setEmitterMode(EmitterMode mode) { mode_ = mode; }
  EmitterRenderMode renderMode() const { return renderMode_; }
  void setRenderMode(EmitterRenderMode mode) { renderMode_ = mode; }
  // Multipliers of every cell's birth rate and lifetime.
  double birthRate() const { return birthRate_; }
  void setBirthRate(double rate) { birthRate_ = rate; }
  double lifetime() const { return lifetime_; }
  void setLifetime(double lifetime) { lifetime_ = lifetime; }
  void setSeed(uint32_t seed) { random_.seed(seed); }

  // Runs the simulation up to `time` (the main run loop's clock).
  void advanceTo(double time);
  size_t particleCount() const { return particles_.size(); }
  std::vector<LayerSprite> sprites() const override;

 protected:
  EmitterLayer();

  void didChangeAttachment() override;

 private:
  struct Particle {
    size_t cell;
    Point position;
    Point velocity;
    double age;
    double lifetime;
    double scale;
    double angle;
    double spin;
    double alpha;
  };

  static constexpr size_t kMaxParticles = 4096;

  double between(double low, double high);
  double around(double value, double range) { return value + range * between(-1, 1); }
  Point birthPlace();
  void emit(size_t cellIndex);
  void simulate(double seconds);

  std::vector<EmitterCell> cells_;
  std::vector<double> owed_;
  Point emitterPosition_;
  Size emitterSize_;
  EmitterShape shape_ = EmitterShape::Point;
  EmitterMode mode_ = EmitterMode::Volume;
  EmitterRenderMode renderMode_ = EmitterRenderMode::Unordered;
  double birthRate_ = 1;
  double lifetime_ = 1;
  std::mt19937 random_{0x5eed};
  std::vector<Particle> particles_;
  double lastTime_ = -1;
};

}  // namespace plat::ui
