#pragma once

// The "Lights" canvas view: the light's placement drawn as a circle over the
// layer. A pinch sizes it (the store scale stays within kMinScale..kMaxScale),
// a rotation turns it, a pan (one or two fingers) moves it. A tap (all
// fingers lifted after at most kTapMoves moves) toggles zoom mode, in which
// nothing is drawn and the canvas under the view pans and zooms. Publishes
// every light-overlay value of the store; releasing it resets that group.

#include "colortools/KPColorToolView.h"
#include "effects/blur/KPCanvasHandleView.h"

class KPLightOverlayView : public KPCanvasHandleView<KPColorToolView> {
 public:
  static constexpr float kMinScale = 0.1f;
  static constexpr float kMaxScale = 3.5f;

  ~KPLightOverlayView() override;

  // The placement circle in view coordinates, before the layer's turn.
  plat::Point circleCenter() const;
  double circleDiameter() const;

  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPLightOverlayView(plat::Rect frame);
  void scaleBy(float factor) override;
  void rotateFromTo(float from, float to) override;
  void moveFromTo(plat::Point from, plat::Point to) override;
};
