#pragma once

// The radial shadow's centre handle: one finger moves the store's
// radialShadowCenter (current-layer fractions) by its movement, from
// wherever it touches. Publishes the centre.

#include "effects/light/KPShadowEffectView.h"

class KPRadialShadowView : public KPShadowEffectView {
 public:
  // The store's centre in view points.
  plat::Point centerInView() const;
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPRadialShadowView(plat::Rect frame);
  void dragHandleBy(plat::Point delta) override;
};
