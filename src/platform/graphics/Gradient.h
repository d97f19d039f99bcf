#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Color.h"

namespace plat::graphics {

struct GradientStop {
  double location = 0;  // 0..1 along the gradient
  Color color;
};

// Colour stops of a gradient, sorted by location when made.
class Gradient {
 public:
  Gradient() = default;
  explicit Gradient(std::vector<GradientStop> stops);
  // Two stops at 0 and 1.
  static Gradient twoColors(const Color& start, const Color& end);

  const std::vector<GradientStop>& stops() const { return stops_; }
  bool isEmpty() const { return stops_.empty(); }

 private:
  std::vector<GradientStop> stops_;
};

// Whether a gradient also paints beyond its two ends (flags, may be or-ed).
enum class GradientExtend : uint8_t {
  None = 0,
  DrawsBeforeStart = 1,  // the first colour continues before the start
  DrawsAfterEnd = 2,     // the last colour continues after the end
  Both = 3,
};
inline GradientExtend operator|(GradientExtend a, GradientExtend b) {
  return static_cast<GradientExtend>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
inline bool hasFlag(GradientExtend value, GradientExtend flag) {
  return (static_cast<uint8_t>(value) & static_cast<uint8_t>(flag)) != 0;
}

}  // namespace plat::graphics
