#pragma once

// One stop of a multi-stop gradient: a position along the ramp (0 the left
// end, 1 the right end) and a colour. Points are shared: a gradient's list
// holds the point objects themselves, so editing a point through the list
// edits the gradient.
//
// Keyed archive (class "KPGradientPoint"): five 32-bit floats, the position
// and then red, green, blue and alpha. A missing key reads as 0.

#include <memory>
#include <string>

#include "platform/foundation/Archivable.h"
#include "platform/graphics/Color.h"

namespace plat {
class KeyedUnarchiver;
}

class KPGradientPoint : public plat::Archivable {
 public:
  static constexpr const char* kClassName = "KPGradientPoint";
  static constexpr const char* kPositionKey = "gradientPointPosition";
  static constexpr const char* kColorRKey = "gradientPointColorR";
  static constexpr const char* kColorGKey = "gradientPointColorG";
  static constexpr const char* kColorBKey = "gradientPointColorB";
  static constexpr const char* kColorAKey = "gradientPointColorA";

  // Position 0, opaque black.
  KPGradientPoint() = default;
  KPGradientPoint(float position, const plat::graphics::Color& color) : position_(position), color_(color) {}
  static std::shared_ptr<KPGradientPoint> initWithPositionColor(float position,
                                                                const plat::graphics::Color& color);

  float position() const { return position_; }
  void setPosition(float position) { position_ = position; }
  const plat::graphics::Color& color() const { return color_; }
  void setColor(const plat::graphics::Color& color) { color_ = color; }

  // A new point with the same position and colour.
  std::shared_ptr<KPGradientPoint> copy() const;

  static bool supportsSecureCoding() { return true; }
  std::string className() const override { return kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override;
  static std::shared_ptr<plat::Archivable> initWithCoder(plat::KeyedUnarchiver& coder);

 private:
  float position_ = 0;
  plat::graphics::Color color_ = plat::graphics::Color::black();
};
