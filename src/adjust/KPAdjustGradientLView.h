#pragma once

// The Gradient adjustment's handles over the canvas: the axis between the
// kind's p1 and p2 (layer fractions, converted to and from view points on
// every use) with a round handle at each end. One finger drags a handle
// (within 30 / zoom points of it, the nearer one, ties to the first) or the
// whole line (inside a thin ellipse around the axis); with two fingers down
// nothing moves. Moves write the points straight into the current layer's
// adjustment and tell the delegate toolViewParamsChanging at most once per
// 1/60 s on the view's clock unless the store's finalChange is set; every
// lift or cancel tells it toolViewParamsChanged. No dictionary is queued.

#include "features/KPToolView.h"

class KPLayerAdjustGradientL;

class KPAdjustGradientLView : public KPToolView {
 public:
  static constexpr double kGrabRadius = 30;
  static constexpr double kLineSlack = 15;
  static constexpr double kHandleRadius = 8;
  // What a drag moves.
  enum Moving : int32_t { kNothing = -1, kFirst = 0, kSecond = 1, kBoth = 2 };

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void scrollViewZoomed() override { setNeedsDisplay(); }
  void publishParams() override;

  int32_t movingPoint() const { return mMovingPoint; }
  int32_t touchCount() const { return mTouchCount; }

 protected:
  explicit KPAdjustGradientLView(plat::Rect frame = {});

 private:
  static std::shared_ptr<KPLayerAdjustGradientL> currentGradient();
  static float zoomScale();
  void drawLineOnContext(plat::graphics::GraphicsContext& context, plat::Point from, plat::Point to,
                         double scale) const;
  void drawFilledCircleOnContext(plat::graphics::GraphicsContext& context, plat::Point at,
                                 double radius) const;

  int32_t mMovingPoint = kNothing;
  plat::Point mLastPoint;
  int32_t mTouchCount = 0;
};
