#pragma once

// Vignette's canvas view: the ellipse (the layer's box times vignetteRadius,
// turned with the layer) outlined over the canvas. A pinch scales the radius
// within 0.1..1.3; one-finger moves change nothing; a tap (all fingers lifted
// after at most 7 moves) toggles zoom mode, in which nothing is drawn and the
// canvas under the view pans and zooms. Releasing the view resets the store's
// Vignette group.

#include "effects/blur/KPCanvasHandleView.h"
#include "features/KPToolView.h"

class KPVignetteView : public KPCanvasHandleView<KPToolView> {
 public:
  static constexpr float kMinRadius = 0.1f;
  static constexpr float kMaxRadius = 1.3f;

  ~KPVignetteView() override;

  // The ellipse's box in view coordinates, before the layer's turn.
  plat::Rect ellipseRect() const;
  void publishParams() override;
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPVignetteView(plat::Rect frame);
  void scaleBy(float factor) override;
};
