#pragma once

// The hue ring under the hue dial: all hues at full saturation and
// brightness between half and all of the radius of the largest square in
// the top-left of the bounds, red at 3 o'clock, running clockwise, drawn as
// 256 filled and stroked segments. Takes no touches of its own.

#include <cstdint>
#include <functional>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

class KPColorCircleView : public plat::ui::View {
 public:
  static constexpr int32_t kSegments = 256;
  using RadiusOf = std::function<float(float t)>;
  using ColorOf = std::function<plat::graphics::Color(float t)>;

  static plat::Point pointForTrapezoidWithAngleAndRadiusForCenter(float angle, float radius,
                                                                  plat::Point centre);
  // A ring of n segments from a0 to a1, each scaled by `scale` about its
  // own centre.
  static void drawGradientInContext(plat::graphics::GraphicsContext& context, float startingAngle,
                                    float endingAngle, const RadiusOf& intRadius, const RadiusOf& outRadius,
                                    const ColorOf& colorOf, int32_t subdivisions, plat::Point centre,
                                    float scale);
  // The ring's colour at t (a fraction of the circle).
  static plat::graphics::Color hueColor(float t);

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPColorCircleView(plat::Rect frame = {});
};
